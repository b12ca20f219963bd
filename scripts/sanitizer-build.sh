#!/usr/bin/env bash
# Configures (once) and builds one of the sanitizer builds:
#   scripts/sanitizer-build.sh tsan   ThreadSanitizer, the suites of the threads (build-tsan/)
#   scripts/sanitizer-build.sh asan   AddressSanitizer + UndefinedBehaviorSanitizer, all but the
#                                     benchmarks (build-asan/)
# Unoptimised, with line tables only (-g1): the reports still name file and line, and a test file,
# GoogleTest's assertions expanded, builds in two thirds of the time it takes with full debug
# information (-g) and under half of that at -O1 (with AddressSanitizer). Built with Clang, whose
# sanitizers are the reference ones and which compiles these builds in about 40 % of GCC's time (the
# plain build stays GCC's: two compilers' warnings).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
tsan)
    sanitize=thread targets=(--target)
    . scripts/thread-suites.sh
    for entry in "${thread_suites[@]}"; do targets+=("${entry%% *}"); done
    ;;
asan) sanitize=address,undefined targets=() ;;
*) echo "usage: $0 tsan|asan" >&2; exit 2 ;;
esac
build="build-$1"
scripts/install-packages.sh sanitizer-build clang libclang-rt-dev lld
. scripts/clang-configure.sh
clang_configure "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DZARVIK_SANITIZE="$sanitize" -DZARVIK_BUILD_BENCH=OFF
cmake --build "$build" "${targets[@]}"
