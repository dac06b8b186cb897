#!/usr/bin/env bash
# Installs, builds and starts the program. Without arguments it starts with
# the built-in simulated sensor (--demo); pass --no-demo to use the stored
# connection settings of LineView.ini instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-2}" --target TORIX-LineView torix-sim
args=("$@")
if [ ${#args[@]} -eq 0 ]; then args=(--demo); fi
if [ "${args[0]}" = "--no-demo" ]; then args=("${args[@]:1}"); fi
exec ./build/bin/TORIX-LineView "${args[@]}"
