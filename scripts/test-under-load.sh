#!/usr/bin/env bash
# Runs the thread and window suites again and again while every core is kept busy by other
# processes, in the plain, ThreadSanitizer and AddressSanitizer builds, and reports the runs and
# failures of each. Exits non-zero on any failure.
#   scripts/test-under-load.sh [ROUNDS]      (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-10}"
scripts/build.sh >/dev/null
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

suites=(device_test platform_test ring_test event_test pulse_in_test pulse_out_test switch_box_test
        main_window_test zarvik_io_test selftest_test)
scripts/sanitizer-build.sh tsan >/dev/null
scripts/sanitizer-build.sh asan >/dev/null

. scripts/thread-suites.sh
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"

# A busy process on every core, at the same priority as the tests.
load=()
for ((i = 0; i < $(nproc); ++i)); do
    (while :; do :; done) &
    load+=($!)
done
trap 'kill "${load[@]}" 2>/dev/null || true' EXIT

logs="$(mktemp -d)"
echo "logs, and the summary so far, in $logs"
declare -A runs failures
failed=0
run() { # build suite command...
    local key="$1 $2"
    shift 2
    runs[$key]=$((${runs[$key]:-0} + 1))
    if ! "$@" >"$logs/last.log" 2>&1; then
        failures[$key]=$((${failures[$key]:-0} + 1))
        failed=1
        cp "$logs/last.log" "$logs/${key// /-}-${runs[$key]}.log"
        echo "FAILED: $key (run ${runs[$key]}), log in $logs/${key// /-}-${runs[$key]}.log"
    fi
}

summary() {
    printf '%-8s %-18s %5s %9s\n' build suite runs failures
    printf '%s\n' "${!runs[@]}" | sort | while read -r build suite; do
        printf '%-8s %-18s %5d %9d\n' "$build" "$suite" "${runs[$build $suite]}" \
            "${failures[$build $suite]:-0}"
    done
}

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds ($(date +%T))"
    for suite in "${suites[@]}"; do
        run plain "$suite" "build/bin/$suite"
        run asan "$suite" "build-asan/bin/$suite"
    done
    run plain program_test bash tests/ProgramTest.sh build/bin/zarvik-dio
    run asan program_test bash tests/ProgramTest.sh build-asan/bin/zarvik-dio
    for entry in "${thread_suites[@]}"; do
        read -r suite filter _ <<<"$entry"
        run tsan "$suite" under_tsan "$suite" --gtest_filter="$filter"
    done
    summary >"$logs/summary"
done

echo
summary
exit "$failed"
