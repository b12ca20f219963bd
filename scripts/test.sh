#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then the simulated card's concurrency
# tests once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --test-dir build --output-on-failure -j"$(nproc)"

[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DZARVIK_SANITIZE=thread -DZARVIK_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --target device_test
# ThreadSanitizer cannot map its shadow memory under some kernels' address randomisation.
fixed_layout=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed_layout=(setarch "$(uname -m)" -R)
TSAN_OPTIONS="halt_on_error=1" "${fixed_layout[@]}" build-tsan/bin/device_test \
    --gtest_filter='SimCardConcurrency.*:SimCardInterrupts.*:SimCardTrace.*'
