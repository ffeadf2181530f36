# Cross-compiling the Windows console program with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVEK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVEK_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TALVEK_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TALVEK_MINGW_PREFIX}-windres)

# Libraries and headers from the cross environment only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALVEK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs linked statically: they need no DLL beside them, only the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
