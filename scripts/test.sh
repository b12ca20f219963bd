#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; builds the application against a stand-in
# for the card maker's library; then the tests of the threads once more under ThreadSanitizer, and
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# Each build's suites run while the next build compiles: they mostly wait on threads and events.
set -euo pipefail
cd "$(dirname "$0")/.."

# One step's suites at a time in the background, in a process group of their own; their output is
# printed whole when they end, and the script stops with their failure.
suites_pid=""
suites_log=$(mktemp)
trap '[ -z "$suites_pid" ] || kill -- -"$suites_pid" 2>/dev/null; rm -f "$suites_log"' EXIT
start_suites() {
    set -m
    "$@" >"$suites_log" 2>&1 &
    suites_pid=$!
    set +m
}
finish_suites() {
    local status=0
    wait "$suites_pid" || status=$?
    suites_pid=""
    cat "$suites_log"
    if [ "$status" -ne 0 ]; then
        echo "FAIL: the suites above ended with status $status" >&2
        exit "$status"
    fi
}

# ThreadSanitizer cannot map its shadow memory under some kernels' address randomisation.
fixed_layout=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)
thread_suites() {
    export TSAN_OPTIONS="halt_on_error=1"
    "${fixed_layout[@]}" build-tsan/bin/device_test \
        --gtest_filter='SimCardConcurrency.*:SimCardInterrupts.*:SimCardTrace.*:SharedCardFile.*'
    "${fixed_layout[@]}" build-tsan/bin/platform_test --gtest_filter='Messages.*:Thread.*'
    "${fixed_layout[@]}" build-tsan/bin/ring_test
    "${fixed_layout[@]}" build-tsan/bin/event_test
    "${fixed_layout[@]}" build-tsan/bin/zarvik_io_test --gtest_filter='ZarvikIoMonitor.*'
}

scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
start_suites ctest --test-dir build --output-on-failure -j"$(nproc)"

# The application against a stand-in for the card maker's library.
scripts/vendor-build-test.sh

scripts/sanitizer-build.sh tsan
finish_suites
start_suites thread_suites

scripts/sanitizer-build.sh asan
finish_suites
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
