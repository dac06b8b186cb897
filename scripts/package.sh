#!/usr/bin/env bash
# Builds the Debian package torix-lineview_<version>_<arch>.deb into build/.
# Install it with: sudo apt install ./build/torix-lineview_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && cpack -G DEB)
ls -1 build/*.deb
