#!/usr/bin/env bash
# Builds the application against a stand-in for the card maker's driver library
# (tools/VendorStandIn.cpp: the ten operations and no cards), made in the build tree; then starts
# it offscreen for a moment. Keeps the vendor configuration building: nothing of the simulated card
# may be needed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-vendor
mkdir -p "$build/stand-in"
c++ -shared -fPIC -Idevice -Wl,-soname,libZARVIK.so -o "$build/stand-in/libZARVIK.so" \
    tools/VendorStandIn.cpp
# With Clang, without optimisation or debug information (build type None): only whether it builds
# and starts matters here.
scripts/install-packages.sh vendor-build clang lld
. scripts/clang-configure.sh
clang_configure "$build" -DCMAKE_BUILD_TYPE=None -DZARVIK_USE_VENDOR_LIBRARY=ON \
    -DZARVIK_LIBRARY="$PWD/$build/stand-in/libZARVIK.so"
cmake --build "$build"
if [ -e "$build/lib/libZARVIK.so" ] || [ -n "$(find "$build" -name '*_test' -type f)" ]; then
    echo "FAIL: the vendor build made the simulated card or its tests" >&2
    exit 1
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    LD_LIBRARY_PATH="$PWD/$build/stand-in" "$build/bin/zarvik-dio" 2>"$runtime/errors" &
program=$!
sleep 1.5
if ! kill -0 "$program" 2>/dev/null; then
    echo "FAIL: the application on the stand-in library ended at once:" >&2
    cat "$runtime/errors" >&2
    exit 1
fi
kill "$program"
wait "$program" 2>/dev/null || true
echo "vendor build: 1 passed, 0 failed"
