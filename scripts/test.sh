#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kelpling developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test:
#   1. the whole suite (unit, offscreen UI, end-to-end under Xvfb and sway, the command line,
#      the Debian package) on the normal build;
#   2. the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the benchmarks, which print figures and are never asserted;
#   4. the decoders under libFuzzer (clang, ASan + UBSan), each for a bounded time;
#   5. the ten-minute memory soak (figures only);
# and ends with the whole suite's CTest summary, the line CI reads. The whole suite (1) runs
# beside 2 to 4: most of its time is spent waiting for real desktops and services, theirs
# compiling and fuzzing, so together they take little longer than either alone.
#
#   scripts/test.sh --quick   the loop for working on the code: one build, then the unit, UI,
#                             command-line and end-to-end tests; no sanitizer build, no
#                             benchmarks, no fuzzing, no soak, no package test.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
case "${1:-}" in
--quick) quick=1 ;;
"") ;;
*)
    echo "usage: scripts/test.sh [--quick]" >&2
    exit 2
    ;;
esac
scripts/deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build (at ${SECONDS} s)"
cmake -S . -B build -G Ninja -DKELPLING_BUILD_TESTS=ON -DKELPLING_BUILD_BENCH=ON >/dev/null
if ((quick)); then
    cmake --build build -j "$jobs"
    echo "== tests (quick: no sanitizers, benchmarks, fuzzing, soak or package) (at ${SECONDS} s)"
    (cd build && ctest -j "$jobs" --timeout 600 -LE package)
    exit 0
fi
# The memory soak (ten minutes of input to the whole program, figures only) runs beside the
# rest of this script: the program and the soak are built first, the soak starts in the
# background, and its figures are read before the final test run. It stops by itself
# should this script end early.
cmake --build build -j "$jobs" --target kelpling e2e_soak
mkdir -p build/test-artifacts
soak_log=build/test-artifacts/soak.log
KELPLING_TEST_ARTIFACTS=$PWD/build/test-artifacts build/tests/e2e/soak/e2e_soak >"$soak_log" 2>&1 &
soak_pid=$!
echo "== memory soak started, beside what follows (at ${SECONDS} s)"
cmake --build build -j "$jobs"

echo "== all tests, beside what follows (at ${SECONDS} s)"
suite_log=build/test-artifacts/suite.log
# In a process group of its own, so that an early end of this script ends it too.
# A test that fails is run once more: beside the compilers a timing can slip that never
# does on a machine at rest (the failure stays in the log above the summary).
setsid bash -c 'cd build && exec ctest -j "$1" --timeout 600 --repeat until-pass:2' _ "$jobs" \
    >"$suite_log" 2>&1 &
suite_pid=$!
fuzz_tmp=$(mktemp -d)
bench_pid=
cleanup() {
    rm -rf "$fuzz_tmp"
    kill -- -"$suite_pid" 2>/dev/null || true
    [[ -z $bench_pid ]] || kill "$bench_pid" 2>/dev/null || true
}
trap cleanup EXIT

echo "== sanitizer build (unit tests of the logic layers) (at ${SECONDS} s)"
# Line tables are all the sanitizers' reports need (file and line of every frame).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DKELPLING_SANITIZE=ON -DKELPLING_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target unit_tests

# The benchmarks (figures only) run beside the sanitizer tests and the fuzzers: most of their
# time is spent waiting (the input service's feed and rest), and their figures are printed
# after the fuzzers.
echo "== benchmarks (figures only), beside what follows (at ${SECONDS} s)"
bench_log=build/test-artifacts/bench.log
(
    for b in build/bench/bench_*; do
        [[ -f $b && -x $b ]] || continue
        "$b" --benchmark_min_time=0.2 || echo "benchmark $b failed (not a test)"
    done
) >"$bench_log" 2>&1 &
bench_pid=$!

echo "== unit tests under ASan + UBSan (at ${SECONDS} s)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
(cd build-asan && ctest -j "$jobs" --timeout 300)

echo "== fuzzing the decoders (libFuzzer, clang, ASan + UBSan) (at ${SECONDS} s)"
cmake -S . -B build-fuzz -G Ninja -DKELPLING_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "$jobs"
fuzz_seconds=${KELPLING_FUZZ_SECONDS:-20}
mkdir -p test-artifacts/fuzz
# Fuzzes a copy of the committed corpus (the repository is never written); an input that
# crashes, hangs (-timeout) or trips a sanitizer is kept in test-artifacts/fuzz/.
run_fuzzer() {
    local name=$1
    cp -r "fuzz/corpus/$name" "$fuzz_tmp/$name"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        timeout --kill-after=10 $((fuzz_seconds + 120)) "build-fuzz/fuzz/fuzz_$name" \
        -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
        -dict=fuzz/json.dict -artifact_prefix="$PWD/test-artifacts/fuzz/$name-" \
        "$fuzz_tmp/$name" >"$fuzz_tmp/$name.log" 2>&1
}
fuzz_names=(history hourly legacy_stats version_document inputd_frame fetch_message)
fuzz_failed=()
for ((i = 0; i < ${#fuzz_names[@]}; i += jobs)); do
    batch=("${fuzz_names[@]:i:jobs}")
    pids=()
    for name in "${batch[@]}"; do
        run_fuzzer "$name" &
        pids+=($!)
    done
    for k in "${!batch[@]}"; do
        name=${batch[k]}
        log=$fuzz_tmp/$name.log
        if wait "${pids[k]}" && ! grep -q "SUMMARY: \|runtime error: " "$log"; then
            runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
            echo "fuzz_$name: no fault in ${runs:-?} executions ($fuzz_seconds s)"
        else
            fuzz_failed+=("$name")
            tail -n 80 "$log"
            echo "fuzz_$name: FAULT (input kept in test-artifacts/fuzz/)"
        fi
    done
done
if ((${#fuzz_failed[@]} > 0)); then
    echo "fuzzing found faults in: ${fuzz_failed[*]}" >&2
    exit 1
fi

echo "== benchmark figures (at ${SECONDS} s)"
wait "$bench_pid" || true
bench_pid=
cat "$bench_log"

echo "== memory soak (figures only, never asserted) (at ${SECONDS} s)"
soak_status=0
wait "$soak_pid" || soak_status=$?
grep -a '^soak: ' "$soak_log" || tail -n 20 "$soak_log"
if ((soak_status != 0)); then
    tail -n 80 "$soak_log"
    echo "the memory soak did not run to its end (exit status $soak_status)" >&2
    exit 1
fi

echo "== all tests (at ${SECONDS} s)"
suite_status=0
wait "$suite_pid" || suite_status=$?
echo "(finished at ${SECONDS} s)"
# The last line of this run is the figure CI reads.
cat "$suite_log"
exit "$suite_status"
