#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; the whole suite once more under
# AddressSanitizer and UndefinedBehaviorSanitizer; the tests of the threads under ThreadSanitizer;
# and builds the application against a stand-in for the card maker's library.
# Each build's suites run while the next build compiles: they mostly wait on threads and events.
set -euo pipefail
cd "$(dirname "$0")/.."

# Suites run in the background, each in a process group of its own; their output is printed whole
# when they end, and the script stops at the first failure it sees.
logs=$(mktemp -d)
pids=()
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
    for job in "${!pids[@]}"; do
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

. scripts/thread-suites.sh
start_thread_suites() {
    local entry suite filter shards shard
    for entry in "${thread_suites[@]}"; do
        read -r suite filter shards <<<"$entry"
        shards=${shards:-1}
        for ((shard = 0; shard < shards; ++shard)); do
            GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
                start_suites under_tsan "$suite" --gtest_filter="$filter"
        done
    done
}

scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
start_suites ctest --test-dir build --output-on-failure -j"$(nproc)"

scripts/sanitizer-build.sh asan
report_suites
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    start_suites ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

scripts/sanitizer-build.sh tsan
report_suites
start_thread_suites

# The application against a stand-in for the card maker's library, beside the thread suites: they
# mostly wait.
scripts/vendor-build-test.sh
report_suites all
