#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (MinGW-w64) from Debian's own qtbase source, once per machine, into
# a cache folder that later runs reuse: Core, Gui, Widgets, Test, the offscreen and windows
# platform plugins, with every feature the program does not use switched off. Host tools (moc,
# rcc, uic) come from the machine's qt6-base-dev-tools of the same version. Installs what it needs
# (as root, or through sudo). Takes about half an hour of two cores.
#   ZARVIK_CACHE   the cache folder (default ~/.cache/zarvik); Qt lands in $ZARVIK_CACHE/qt6-windows
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${ZARVIK_CACHE:-$HOME/.cache/zarvik}
prefix=$cache/qt6-windows
if [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
    echo "build-qt-windows: Qt for Windows is already in $prefix"
    exit 0
fi

scripts/install-packages.sh build-qt-windows g++-mingw-w64-x86-64-posix qt6-base-dev-tools cmake \
    ninja-build dpkg-dev

# The same version as the host tools, so that moc's output fits the libraries.
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
source_list=/etc/apt/sources.list.d/zarvik-deb-src.sources
if ! apt-get source --print-uris "qt6-base=$version" >/dev/null 2>&1; then
    # A source entry beside each of the machine's Debian binary entries; the machine's own
    # entries stay as they are.
    echo "build-qt-windows: adding $source_list"
    entries=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null \
        | awk -v RS= -v ORS='\n\n' '/URIs: [^\n]*debian/ && /(^|\n)Types: deb(\n| )/' \
        | sed 's/^Types: .*/Types: deb-src/')
    if [ -z "$entries" ] && [ -f /etc/apt/sources.list ]; then
        entries=$(grep -E '^deb [^ ]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /')
        source_list=/etc/apt/sources.list.d/zarvik-deb-src.list
    fi
    [ -n "$entries" ] || { echo "build-qt-windows: no Debian entry to copy" >&2; exit 1; }
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    printf '%s\n' "$entries" | "${as_root[@]}" tee "$source_list" >/dev/null
    "${as_root[@]}" apt-get update -qq
fi

start=$SECONDS
source_root=$cache/qt6-base-source
mkdir -p "$source_root"
if [ ! -d "$source_root/src" ]; then
    (cd "$source_root" && apt-get source -qq "qt6-base=$version" >/dev/null)
    mv "$source_root"/qt6-base-*/ "$source_root/src"
fi

build=$cache/qt6-windows-build
# The build folder keeps naming its toolchain file: a copy in the cache outlives this checkout.
toolchain=$cache/toolchain
mkdir -p "$toolchain"
cp cmake/mingw-w64.cmake cmake/x86_64-w64-mingw32.cmake "$toolchain/"
# directwrite3 goes with direct2d: the windows plugin would need a font database that Gui builds
# only with both.
no=(sql network dbus printsupport concurrent xml vulkan openssl opengl opengl_dynamic dynamicgl
    direct2d directwrite3 tabletevent pdf textodfwriter textmarkdownreader textmarkdownwriter sessionmanager
    jpeg gif ico movie zstd system_zlib system_pcre2 system_harfbuzz system_freetype system_png
    system_jpeg system_doubleconversion)
features=()
for feature in "${no[@]}"; do features+=("-DFEATURE_$feature=OFF"); done
# Run again over an unfinished build, so that it takes changed options.
cmake -S "$source_root/src" -B "$build" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain/x86_64-w64-mingw32.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DQT_BUILD_BENCHMARKS=OFF -DBUILD_WITH_PCH=ON -DINPUT_opengl=no \
        "${features[@]}" >"$cache/qt6-windows-configure.log"
# Every default target of the trimmed configuration, so that the install finds all it names.
cmake --build "$build" -j"$(nproc)"
cmake --install "$build" >/dev/null
echo "build-qt-windows: Qt for Windows in $prefix after $((SECONDS - start)) s"
