#!/usr/bin/env bash
# Builds the Debian package torix-lineview_<version>_<arch>.deb into build/.
# Install it with: sudo apt install ./build/torix-lineview_*.deb
# JOBS sets the parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"${JOBS:-$(nproc)}"
(cd build && cpack -G DEB)
ls -1 build/*.deb
