#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; builds the application against a stand-in
# for the card maker's library; then the tests of the threads once more under ThreadSanitizer, and
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The application against a stand-in for the card maker's library.
scripts/vendor-build-test.sh

# ThreadSanitizer cannot map its shadow memory under some kernels' address randomisation.
fixed_layout=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)

scripts/sanitizer-build.sh tsan
export TSAN_OPTIONS="halt_on_error=1"
"${fixed_layout[@]}" build-tsan/bin/device_test \
    --gtest_filter='SimCardConcurrency.*:SimCardInterrupts.*:SimCardTrace.*:SharedCardFile.*'
"${fixed_layout[@]}" build-tsan/bin/platform_test --gtest_filter='Messages.*:Thread.*'
"${fixed_layout[@]}" build-tsan/bin/ring_test
"${fixed_layout[@]}" build-tsan/bin/event_test
"${fixed_layout[@]}" build-tsan/bin/zarvik_io_test --gtest_filter='ZarvikIoMonitor.*'

scripts/sanitizer-build.sh asan
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
