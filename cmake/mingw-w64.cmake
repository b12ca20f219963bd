# Cross-compiling for Windows with Debian's MinGW-w64 compilers (POSIX thread model, so that
# std::thread works). Included by the toolchain files that name ZARVIK_MINGW_TRIPLE.
# ZARVIK_WINDOWS_PREFIXES names libraries built for Windows outside MinGW's own folder (Qt from
# scripts/build-qt-windows.sh, GoogleTest); Qt's host tools (moc, rcc, uic) come from the build
# machine's own Qt of the same version.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ZARVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZARVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZARVIK_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZARVIK_MINGW_TRIPLE} ${ZARVIK_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
