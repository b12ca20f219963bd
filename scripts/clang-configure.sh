# Sourced: clang_configure BUILD-FOLDER CMAKE-OPTIONS... configures BUILD-FOLDER with Clang once; a
# folder that an earlier version of the scripts configured with another compiler starts afresh.
clang_configure() {
    local build=$1
    shift
    if [ -f "$build/build.ninja" ] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' \
        "$build/CMakeCache.txt"; then
        return
    fi
    CC=clang CXX=clang++ cmake --fresh -S . -B "$build" -G Ninja "$@" >/dev/null
}
