#!/usr/bin/env bash
# Renders every window on the simulated card into docs/ (the README's pictures): at the font this
# machine gives, and the switch box again at an 11-point wide face.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/zarvik-runtime.XXXXXX)}"
build/bin/zarvik-screenshots docs
build/bin/zarvik-screenshots build/screenshots-wide "DejaVu Sans" 15
cp build/screenshots-wide/switch-box-15px.png docs/
