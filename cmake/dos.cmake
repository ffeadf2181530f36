# Building the DOS program TALVEK.COM with the build machine's g++ and binutils (Debian: g++):
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake && cmake --build build-dos
# Real-mode code for a 386 or later (-m16), freestanding: no exceptions, no run-time type
# information, and no header or library of the host's C or C++ library. The only headers are the
# compiler's own (<stddef.h>, <stdint.h>) and the program's few freestanding ones.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# CMakeLists.txt builds TALVEK.COM alone when this is set.
set(TALVEK_DOS_PROGRAM ON)

# Nothing can be linked before the program's own start code and linker script are in place.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE talvek_compiler_headers OUTPUT_STRIP_TRAILING_WHITESPACE)
set(talvek_dos_headers ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/host/int21/include)

# -mregparm=3: arguments in registers, for small code; the start code (start.S) calls with it.
# -fno-delete-null-pointer-checks: address 0 of the program's segment is its program segment
# prefix, which the program reads.
string(JOIN " " CMAKE_CXX_FLAGS_INIT
  -m16 -march=i386 -mno-sse -mno-mmx -mregparm=3 -mpreferred-stack-boundary=2
  -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-asynchronous-unwind-tables
  -fno-threadsafe-statics -fno-stack-protector -fno-delete-null-pointer-checks
  -ffunction-sections -fdata-sections
  -nostdinc -nostdinc++ -isystem ${talvek_compiler_headers} -isystem ${talvek_dos_headers})
set(CMAKE_ASM_FLAGS_INIT "-m16")
# The program is built small in every configuration. The compiler's own defaults for a
# configuration (-O2 -g -DNDEBUG, say) are appended to the _INIT values, and the last -O wins: the
# cached flags are set here, which those defaults do not replace.
set(CMAKE_CXX_FLAGS_DEBUG "-Os -g" CACHE STRING "Flags of the DOS program")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-Os -g -DNDEBUG" CACHE STRING "Flags of the DOS program")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG" CACHE STRING "Flags of the DOS program")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Os -DNDEBUG" CACHE STRING "Flags of the DOS program")
