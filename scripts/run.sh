#!/usr/bin/env bash
# Installs, builds every program and starts the window.
#
# Built into build/bin/: the window TORIX-LineView (its recording viewer is
# `TORIX-LineView --view FILE`), torix-cli, torix-gateway, the simulated
# sensor torix-sim and the benchmarks of bench/; the tests are left to
# scripts/test.sh. JOBS sets the parallel build jobs (default: every core).
#
# Without arguments the window starts with the built-in simulated sensor
# (--demo), for when no sensor is at hand; --no-demo uses the stored
# connection settings of LineView.ini instead; --build-only builds and
# starts nothing. Other arguments go to the window as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(TORIX-LineView torix-cli torix-gateway torix-sim)
for bench in bench/*_bench.cpp; do targets+=("$(basename "$bench" .cpp)"); done
cmake --build build -j"${JOBS:-$(nproc)}" --target "${targets[@]}"
args=("$@")
if [ ${#args[@]} -eq 0 ]; then args=(--demo); fi
case "${args[0]}" in
  --build-only) exit 0 ;;
  --no-demo) args=("${args[@]:1}") ;;
esac
exec ./build/bin/TORIX-LineView "${args[@]}"
