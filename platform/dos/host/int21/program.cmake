# TALVEK.COM, the DOS program: the core, the DOS layer and the DOS services over INT 21h, linked
# with ld into one segment from offset 100h (com.ld) and copied out as a flat .COM file, which
# must not be larger than 32 KiB. Included by CMakeLists.txt when cmake/dos.cmake is the
# toolchain; also run as a script (cmake -P) to check the program's size.
set(talvek_com_limit 32768)

if(CMAKE_SCRIPT_MODE_FILE)
  file(SIZE ${TALVEK_COM} size)
  message(STATUS "TALVEK.COM: ${size} bytes")
  if(size GREATER talvek_com_limit)
    message(FATAL_ERROR "TALVEK.COM has ${size} bytes, more than ${talvek_com_limit}")
  endif()
  return()
endif()

enable_language(ASM)
set(int21 ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/host/int21)

# The layer without the stand-in of the DOS services.
include(platform/dos/sources.cmake)
list(FILTER DOS_LAYER_SOURCES EXCLUDE REGEX "/host/")

add_executable(talvek-com driver/main.cpp ${DOS_LAYER_SOURCES}
  ${int21}/start.S
  ${int21}/services.cpp
  ${int21}/handlers.cpp
  ${int21}/text_memory.cpp)
target_link_libraries(talvek-com PRIVATE talvek_core)
target_include_directories(talvek-com PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
# The routines themselves must not be turned into calls of themselves.
set_source_files_properties(${int21}/text_memory.cpp PROPERTIES
  COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

set(talvek_com_elf ${CMAKE_CURRENT_BINARY_DIR}/TALVEK.elf)
set(talvek_com ${CMAKE_CURRENT_BINARY_DIR}/TALVEK.COM)
set(CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_LINKER} -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET>")
set_target_properties(talvek-com PROPERTIES
  OUTPUT_NAME TALVEK SUFFIX .elf LINK_DEPENDS ${int21}/com.ld)
target_link_options(talvek-com PRIVATE
  -T ${int21}/com.ld --gc-sections --no-warn-rwx-segments -Map=${CMAKE_CURRENT_BINARY_DIR}/TALVEK.map)
add_custom_command(TARGET talvek-com POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary ${talvek_com_elf} ${talvek_com}
  COMMAND ${CMAKE_COMMAND} -DTALVEK_COM=${talvek_com} -P ${int21}/program.cmake
  BYPRODUCTS ${talvek_com}
  VERBATIM)

include(GNUInstallDirs)
install(FILES ${talvek_com} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvek)
