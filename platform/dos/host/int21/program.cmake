# TALVEK.COM, the DOS program: the core, the DOS layer and the DOS services over INT 21h, linked
# with ld into one segment from offset 100h (com.ld) and copied out as a flat .COM file, which
# must not be larger than 32 KiB. Included by CMakeLists.txt when cmake/dos.cmake is the
# toolchain; also run as a script (cmake -P) to check the program's size.
set(talvek_com_limit 32768)

if(CMAKE_SCRIPT_MODE_FILE)
  file(SIZE ${TALVEK_COM} size)
  get_filename_component(name ${TALVEK_COM} NAME)
  message(STATUS "${name}: ${size} bytes")
  if(size GREATER talvek_com_limit)
    message(FATAL_ERROR "${name} has ${size} bytes, more than ${talvek_com_limit}")
  endif()
  return()
endif()

enable_language(ASM)
set(int21 ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/host/int21)

# The layer without the stand-in of the DOS services.
include(platform/dos/sources.cmake)
list(FILTER DOS_LAYER_SOURCES EXCLUDE REGEX "/host/")

set(CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_LINKER} -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET>")

# A .COM program NAME.COM from its sources (a main among them), the core, the DOS layer and the
# DOS services over INT 21h; the ELF file NAME.elf and the map NAME.map beside it.
function(talvek_com target name)
  add_executable(${target} ${ARGN} ${DOS_LAYER_SOURCES}
    ${int21}/start.S
    ${int21}/services.cpp
    ${int21}/handlers.cpp
    ${int21}/text_memory.cpp)
  target_link_libraries(${target} PRIVATE talvek_core)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .elf LINK_DEPENDS ${int21}/com.ld)
  target_link_options(${target} PRIVATE -T ${int21}/com.ld --gc-sections --no-warn-rwx-segments
    -Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  set(com ${CMAKE_CURRENT_BINARY_DIR}/${name}.COM)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf ${com}
    COMMAND ${CMAKE_COMMAND} -DTALVEK_COM=${com} -P ${int21}/program.cmake
    BYPRODUCTS ${com}
    VERBATIM)
endfunction()

# The routines themselves must not be turned into calls of themselves.
set_source_files_properties(${int21}/text_memory.cpp PROPERTIES
  COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

talvek_com(talvek-com TALVEK driver/main.cpp)
# A program that raises the interrupts of the handlers itself (.ci/dos.sh runs it in DOSBox).
talvek_com(talvek-com-vectors VECTORS tests/dos/int21_vectors.cpp)

include(GNUInstallDirs)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TALVEK.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/talvek)
