#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the fuzz targets (clang
# with its libFuzzer runtime) and the screenshots need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-serialport-dev qt6-tools-dev libqt6opengl6-dev libgl-dev
  libqcustomplot-dev libgtest-dev libgmock-dev
  xvfb xauth
  mosquitto mosquitto-clients libmosquitto-dev openssl zlib1g-dev
  qt6-serialbus-dev libprotobuf-c-dev protobuf-c-compiler
  protobuf-compiler python3-protobuf
  clang libclang-rt-14-dev
  poppler-utils
  debhelper dpkg-dev lintian devscripts
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
