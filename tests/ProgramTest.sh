#!/usr/bin/env bash
# The program as a user starts it: it reads no command line, so Qt's own options, such as a
# platform that does not exist, change nothing. A build for another processor runs through its
# emulator (the cross test names it in ZARVIK_EMULATOR).
set -euo pipefail
program=$1
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

# shellcheck disable=SC2086
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    ${ZARVIK_EMULATOR:-} "$program" -platform no-such-platform -reverse 2>"$runtime/errors" &
pid=$!
sleep 1.5 # a slow machine only makes "still running" likelier
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" || true
    echo "FAIL: the program ended at once:" >&2
    cat "$runtime/errors" >&2
    exit 1
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
if grep -q 'no-such-platform' "$runtime/errors"; then
    echo "FAIL: the program read Qt's options:" >&2
    cat "$runtime/errors" >&2
    exit 1
fi
echo "1 passed, 0 failed"
