#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; the whole suite once more under
# AddressSanitizer and UndefinedBehaviorSanitizer; builds the application against a stand-in for the
# card maker's library; then the tests of the threads under ThreadSanitizer.
# Each build's suites run while the next build compiles: they mostly wait on threads and events.
set -euo pipefail
cd "$(dirname "$0")/.."

# Suites run in the background, each in a process group of its own; their output is printed whole
# when they end, and the script stops at the first failure it sees.
logs=$(mktemp -d)
declare -A pids
trap 'for pid in "${pids[@]}"; do kill -- -"$pid" 2>/dev/null; done; rm -rf "$logs"' EXIT
started=0
start_suites() {
    set -m
    "$@" >"$logs/$started" 2>&1 &
    pids[$started]=$!
    started=$((started + 1))
    set +m
}
# Reports the suites that have ended (all of them with "all", waiting for the rest).
report_suites() {
    local job status
    for job in $(printf '%s\n' "${!pids[@]}" | sort -n); do
        [ "${1:-}" = all ] || ! kill -0 "${pids[$job]}" 2>/dev/null || continue
        status=0
        wait "${pids[$job]}" || status=$?
        unset "pids[$job]"
        cat "$logs/$job"
        if [ "$status" -ne 0 ]; then
            echo "FAIL: the suites above ended with status $status" >&2
            exit "$status"
        fi
    done
}

# ThreadSanitizer cannot map its shadow memory under some kernels' address randomisation.
fixed_layout=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)
under_tsan() {
    TSAN_OPTIONS="halt_on_error=1" "${fixed_layout[@]}" "build-tsan/bin/$1" "${@:2}"
}
# The event window's suite in two halves at once: its longest tests stop the worker thousands of
# times and mostly wait.
start_thread_suites() {
    start_suites under_tsan device_test \
        --gtest_filter='SimCardConcurrency.*:SimCardInterrupts.*:SimCardTrace.*:SharedCardFile.*'
    start_suites under_tsan platform_test --gtest_filter='Messages.*:Thread.*'
    start_suites under_tsan ring_test
    for shard in 0 1; do
        GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$shard start_suites under_tsan event_test
    done
    start_suites under_tsan zarvik_io_test --gtest_filter='ZarvikIoMonitor.*'
}

scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
start_suites ctest --test-dir build --output-on-failure -j"$(nproc)"

scripts/sanitizer-build.sh asan
report_suites
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    start_suites ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The application against a stand-in for the card maker's library.
scripts/vendor-build-test.sh

scripts/sanitizer-build.sh tsan
report_suites
start_thread_suites
report_suites all
