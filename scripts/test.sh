#!/usr/bin/env bash
# Installs, builds and runs every test twice: a normal build with g++, and one
# built with clang and AddressSanitizer + UndefinedBehaviorSanitizer.
# Then runs each fuzz target for a short while (FUZZ_SECONDS, default 20), so
# that a reader that breaks on odd input shows at once.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-$(nproc)}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

# The whole program and its tests once more, built with clang and with
# AddressSanitizer + UndefinedBehaviorSanitizer: what one compiler accepts the
# other may refuse, and memory faults show where they happen.
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DTORIX_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-clang -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-clang --output-on-failure -j"$jobs" --timeout 600

FUZZ_SECONDS=${FUZZ_SECONDS:-20}
JOBS="$jobs" bash scripts/fuzz.sh "$FUZZ_SECONDS"

# The Debian packages, built twice and checked as a maintainer would.
JOBS="$jobs" bash scripts/package-check.sh
