#!/usr/bin/env bash
# Installs the build into a scratch prefix, starts the installed program offscreen for a moment
# with no environment of the build, and checks the desktop entry and the icon.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$prefix" "$runtime"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

# A build for another processor runs through its emulator (the cross test names it).
# shellcheck disable=SC2086
env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    ${ZARVIK_EMULATOR:-} "$prefix/bin/zarvik-dio" 2>"$runtime/errors" &
program=$!
sleep 1.5
if ! kill -0 "$program" 2>/dev/null; then
    wait "$program" || true
    echo "FAIL: the installed program ended at once:" >&2
    cat "$runtime/errors" >&2
    exit 1
fi
kill "$program"
wait "$program" 2>/dev/null || true
echo "ok: $prefix/bin/zarvik-dio started with no environment set"

# shellcheck disable=SC2086
env -i PATH=/usr/bin:/bin ${ZARVIK_EMULATOR:-} "$prefix/bin/zarvik-io" cards >"$runtime/cards"
grep -q '^\[0\] .* \[0E57\]  (default)$' "$runtime/cards"
echo "ok: the installed zarvik-io lists the cards"
[ -s "$prefix/share/man/man1/zarvik-io.1" ] || { echo "FAIL: no manual page" >&2; exit 1; }
echo "ok: manual page installed"

entry="$prefix/share/applications/zarvik-dio.desktop"
desktop-file-validate "$entry"
echo "ok: desktop entry valid"
icon_name=$(sed -n 's/^Icon=//p' "$entry")
icon="$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg"
[ -s "$icon" ] || { echo "FAIL: no icon $icon" >&2; exit 1; }
grep -q '<svg' "$icon" || { echo "FAIL: $icon is no SVG" >&2; exit 1; }
echo "ok: icon $icon_name found"
echo "1 passed, 0 failed"
