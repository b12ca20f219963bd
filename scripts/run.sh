#!/usr/bin/env bash
# Installs what is missing, builds, and runs the application on the simulated card. Without a
# display it serves its screen over VNC on 127.0.0.1:5900.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/zarvik-runtime.XXXXXX)}"
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM="vnc:size=800x600:port=5900"
    export LD_PRELOAD="$PWD/build/lib/libloopbackonly.so${LD_PRELOAD:+:$LD_PRELOAD}"
    echo "No display: the application shows on VNC at 127.0.0.1:5900 (this machine only)."
    echo "Connect a VNC viewer to 127.0.0.1:5900, from elsewhere through an SSH tunnel:"
    echo "    ssh -L 5900:127.0.0.1:5900 $(hostname)    then view localhost:5900"
    echo "Close the main window or press Ctrl+C to end."
fi
exec build/bin/zarvik-dio
