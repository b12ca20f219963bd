#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, as root or through sudo.
#   scripts/install-packages.sh NAME PACKAGE...   (NAME: who asks, for the message)
set -euo pipefail
who=$1
shift
missing=()
for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "$who: run as root or install sudo" >&2; exit 1; }
    as_root=(sudo)
fi
echo "$who: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
