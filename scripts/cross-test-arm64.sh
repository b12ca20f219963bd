#!/usr/bin/env bash
# Builds everything for ARM64 Linux with Debian's cross compiler and multiarch Qt, and runs the
# whole test suite under qemu-user on Qt's offscreen platform. Installs what it needs (as root,
# or through sudo). Slow: not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
packages=(crossbuild-essential-arm64 qemu-user cmake ninja-build qt6-base-dev qt6-base-dev-tools
          qt6-base-dev:arm64 qt6-qpa-plugins:arm64 libgl-dev:arm64 libgtest-dev:arm64
          libgmock-dev:arm64 libqt6svg6:arm64 fonts-dejavu-core fonts-liberation2
          desktop-file-utils)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "cross-test-arm64: installing ${missing[*]}"
    dpkg --print-foreign-architectures | grep -qx arm64 || "${as_root[@]}" dpkg --add-architecture arm64
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build=build-arm64
loader=/usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1
libraries="/usr/aarch64-linux-gnu/lib:/usr/lib/aarch64-linux-gnu:$PWD/$build/lib"
# qemu-user's own library lookup (-L) can spin for ever in a program that starts a thread on
# some hosts; naming the ARM64 loader directly avoids it.
emulator="qemu-aarch64;$loader;--library-path;$libraries"
# Emulated, the thread tests' thousands of thread starts take far longer than natively.
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" -DZARVIK_BUILD_BENCH=OFF \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emulator" -DZARVIK_TEST_TIMEOUT=3600 >/dev/null
cmake --build "$build"
file "$build/bin/zarvik-dio" | grep -q 'ARM aarch64' || { echo "not an ARM64 build" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen
export ZARVIK_EMULATOR="qemu-aarch64 $loader --library-path $libraries"
export QT_PLUGIN_PATH=/usr/lib/aarch64-linux-gnu/qt6/plugins
# qemu-user does not take a program's robust-futex list (set_robust_list): the death of a program
# killed while it holds a card's lock is never noticed there, and the next program would wait for
# ever. That one test is left to the native builds.
export GTEST_FILTER='-SharedCardFile.AProgramKilledHoldingTheLockLeavesTheCardWorking'
time ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
