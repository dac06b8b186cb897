#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for SECONDS (default 20),
# starting from the seed corpus in tests/fuzz/corpus/<target>.
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>; a crash
# leaves its input as build-fuzz/crash-<target>-* and fails the script.
# Add a crash input to the seed corpus once it is fixed, so it stays fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=${JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTORIX_FUZZ=ON -DTORIX_BUILD_APP=OFF -DTORIX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzzers

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in build-fuzz/bin/*_fuzz; do
  name=$(basename "$target" _fuzz)
  found=build-fuzz/corpus/$name
  mkdir -p "$found"
  echo "== $name: ${seconds} s"
  if ! "$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crash-$name-" \
      "$found" "tests/fuzz/corpus/$name" 2>&1 | tail -n 12; then
    failed=1
  fi
done
exit $failed
