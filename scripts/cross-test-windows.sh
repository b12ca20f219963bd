#!/usr/bin/env bash
# Builds for Windows with Debian's MinGW-w64 compilers and runs the suites under Wine, on Qt's
# offscreen platform. Installs what it needs (as root, or through sudo). Slow: not part of the
# test command.
#   64-bit: with Qt for Windows in the cache (scripts/build-qt-windows.sh builds it once, in about
#   half an hour), the programs, ZARVIK.dll and every suite in build-windows/; without it, the
#   simulated card and the suites that need no Qt.
#   32-bit: the simulated card and the suites that need no Qt in build-windows-i686/, the build
#   whose compiler has no 128-bit integers.
#   ZARVIK_CACHE   the cache folder (default ~/.cache/zarvik)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh cross-test-windows g++-mingw-w64-x86-64-posix \
    g++-mingw-w64-i686-posix wine wine64 cmake ninja-build googletest qt6-base-dev-tools \
    fonts-liberation2 fonts-dejavu-core librsvg2-bin imagemagick ccache

cache=${ZARVIK_CACHE:-$HOME/.cache/zarvik}
qt=$cache/qt6-windows
mkdir -p "$cache"

# GoogleTest from Debian's source, once per compiler.
googletest() {
    local triple=$1 prefix=$cache/googletest-$1
    if [ ! -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
        cmake -S /usr/src/googletest -B "$cache/googletest-$triple-build" -G Ninja \
            -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triple.cmake" -DCMAKE_BUILD_TYPE=Release \
            -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
        cmake --build "$cache/googletest-$triple-build" >/dev/null
        cmake --install "$cache/googletest-$triple-build" >/dev/null
    fi
    echo "$prefix"
}

# A Wine prefix of our own: the user's stays untouched. Wine hands the program only variables
# named WINEQT_* as QT_*, and finds DLLs along WINEPATH.
export WINEPREFIX=$cache/wine
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_QPA_PLATFORM=offscreen
windows_path() { echo "Z:${1//\//\\}"; }

# The ten operations among a DLL's exports, by their plain names.
ten_operations() {
    objdump -p "$1" \
        | grep -wE 'GetNumCards|QueryCardInfo|Rel(In|Out)Port[BL]?|WaitForIRQ|AbortRequest'
}

# configure_and_test TRIPLE BUILD-FOLDER QT-ON PREFIX...: builds with the prefixes' libraries and
# runs every suite the build has under Wine.
configure_and_test() {
    local triple=$1 build=$2 with_qt=$3
    shift 3
    local prefixes runtime wine=/usr/lib/wine/wine64
    prefixes=$(IFS=';'; echo "$*")
    runtime=$(dirname "$("$triple-gcc-posix" -print-libgcc-file-name)")
    WINEPATH="$(windows_path "$runtime");$(windows_path "/usr/$triple/lib")"
    WINEPATH+=";$(windows_path "$qt/bin")"
    export WINEPATH
    [ "$triple" = i686-w64-mingw32 ] && wine=/usr/lib/wine/wine
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triple.cmake" -DZARVIK_WINDOWS_PREFIXES="$prefixes" \
        -DZARVIK_WITH_QT="$with_qt" -DZARVIK_BUILD_BENCH=OFF \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DZARVIK_TEST_TIMEOUT=1200 >/dev/null
    local start=$SECONDS
    cmake --build "$build"
    echo "cross-test-windows: $build built in $((SECONDS - start)) s"
    echo "cross-test-windows: $build/bin/ZARVIK.dll exports:"
    ten_operations "$build/bin/ZARVIK.dll"
    if [ ! -x "$wine" ]; then
        echo "cross-test-windows: $build not run: no $wine (Debian's wine32:i386, on a" \
             "kernel that runs 32-bit programs)"
        return
    fi
    start=$SECONDS
    WINELOADER=$wine ZARVIK_EMULATOR=$wine ctest --test-dir "$build" --output-on-failure || status=1
    echo "cross-test-windows: $build's suites ran in $((SECONDS - start)) s under Wine"
}

# The programs against a stand-in for the card maker's ZARVIK.dll: nothing of the simulated card
# may be needed, and the programs import the ten operations from it.
vendor_build() {
    local build=build-windows-vendor
    mkdir -p "$build/stand-in"
    x86_64-w64-mingw32-g++-posix -shared -static-libgcc -static-libstdc++ -Idevice \
        -Wl,--add-stdcall-alias -Wl,--out-implib,"$build/stand-in/libZARVIK.dll.a" \
        -o "$build/stand-in/ZARVIK.dll" tools/VendorStandIn.cpp
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/x86_64-w64-mingw32.cmake" \
        -DZARVIK_WINDOWS_PREFIXES="$qt" \
        -DZARVIK_USE_VENDOR_LIBRARY=ON -DZARVIK_LIBRARY="$PWD/$build/stand-in/libZARVIK.dll.a" \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$build"
    if [ -e "$build/bin/ZARVIK.dll" ] || [ -n "$(find "$build/bin" -name '*_test.exe')" ]; then
        echo "FAIL: the vendor build made the simulated card or its tests" >&2
        status=1
    fi
    echo "cross-test-windows: the stand-in's exports:"
    ten_operations "$build/stand-in/ZARVIK.dll"
    for program in zarvik-dio zarvik-io; do
        # grep reads it all: with -q, objdump would end on a broken pipe and fail the pipeline.
        objdump -p "$build/bin/$program.exe" | grep 'DLL Name: ZARVIK.dll' >/dev/null \
            || { echo "FAIL: $program.exe does not import ZARVIK.dll" >&2; status=1; }
    done
    echo "cross-test-windows: the vendor build's programs import ZARVIK.dll"
}

status=0
# The prefix's first start takes a while; later ones are quick. One server for every run.
WINELOADER=/usr/lib/wine/wine64 /usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1 || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p 2>/dev/null </dev/null >/dev/null &

if [ -f "$qt/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; then
    export WINEQT_PLUGIN_PATH
    WINEQT_PLUGIN_PATH=$(windows_path "$qt/plugins")
    configure_and_test x86_64-w64-mingw32 build-windows ON "$qt" "$(googletest x86_64-w64-mingw32)"
    vendor_build
else
    echo "cross-test-windows: no Qt for Windows in $qt (scripts/build-qt-windows.sh): the suites" \
         "that need no Qt only"
    configure_and_test x86_64-w64-mingw32 build-windows OFF "$(googletest x86_64-w64-mingw32)"
fi
configure_and_test i686-w64-mingw32 build-windows-i686 OFF "$(googletest i686-w64-mingw32)"
exit $status
