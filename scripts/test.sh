#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the whole suite (unit, offscreen UI and end-to-end under Xvfb) on the normal build;
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the benchmarks, which print figures and are never asserted.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build"
cmake -S . -B build -G Ninja -DKELPLING_BUILD_TESTS=ON -DKELPLING_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"

echo "== sanitizer build (unit tests of the logic layers)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELPLING_SANITIZE=ON \
    -DKELPLING_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests

echo "== benchmarks (figures only)"
for b in build/bench/bench_*; do
    [[ -x $b ]] || continue
    "$b" --benchmark_min_time=0.2 || echo "benchmark $b failed (not a test)"
done

echo "== unit tests under ASan + UBSan"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
(cd build-asan && ctest -j "$jobs" --timeout 300)

echo "== all tests"
# The last line of this run is the figure CI reads.
(cd build && ctest -j "$jobs" --timeout 600)
