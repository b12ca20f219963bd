#!/usr/bin/env bash
# Builds the application against a stand-in for the card maker's driver library, a small C file
# with the ten operations and no cards, made in the build tree; then starts it offscreen for a
# moment. Keeps the vendor configuration building: nothing of the simulated card may be needed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-vendor
mkdir -p "$build/stand-in"
cat >"$build/stand-in/zarvik.c" <<'C'
#include <stdint.h>
int32_t GetNumCards(void) { return 0; }
int32_t QueryCardInfo(int32_t c, uint32_t *id, void *r, uint32_t *size, char *name)
{ (void)c; (void)id; (void)r; (void)size; (void)name; return 0; }
uint8_t RelInPortB(int32_t c, uint32_t o) { (void)c; (void)o; return 0; }
int32_t RelOutPortB(int32_t c, uint32_t o, uint8_t v) { (void)c; (void)o; (void)v; return 0; }
uint16_t RelInPort(int32_t c, uint32_t o) { (void)c; (void)o; return 0; }
int32_t RelOutPort(int32_t c, uint32_t o, uint16_t v) { (void)c; (void)o; (void)v; return 0; }
uint32_t RelInPortL(int32_t c, uint32_t o) { (void)c; (void)o; return 0; }
int32_t RelOutPortL(int32_t c, uint32_t o, uint32_t v) { (void)c; (void)o; (void)v; return 0; }
int32_t WaitForIRQ(int32_t c) { (void)c; return 0; }
int32_t AbortRequest(int32_t c) { (void)c; return 0; }
C
cc -shared -fPIC -Wl,-soname,libZARVIK.so -o "$build/stand-in/libZARVIK.so" "$build/stand-in/zarvik.c"
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZARVIK_USE_VENDOR_LIBRARY=ON -DZARVIK_LIBRARY="$PWD/$build/stand-in/libZARVIK.so" >/dev/null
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
