# 32-bit Windows: no __int128 there, so the portable wide multiply is the one compiled.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(ZARVIK_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
