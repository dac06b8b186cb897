#!/usr/bin/env bash
# Installs, builds and runs every test three times: a normal build, one with
# AddressSanitizer + UndefinedBehaviorSanitizer and one built with clang.
# Then runs each fuzz target for a short while (FUZZ_SECONDS, default 20), so
# that a reader that breaks on odd input shows at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-2}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTORIX_SANITIZE=ON -DTORIX_BUILD_APP=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

# The whole program and its tests with clang as well: what one compiler
# accepts the other may refuse.
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-clang -j"$jobs"
ctest --test-dir build-clang --output-on-failure -j"$jobs" --timeout 300

FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS="$jobs" bash scripts/fuzz.sh "$FUZZ_SECONDS"
