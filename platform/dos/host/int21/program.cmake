# What a DOS program needs beyond the program rule (cmake/programs.cmake): the start code's
# language, the link with ld into one segment from offset 100h (com.ld), and the flat .COM file
# copied out of the linked ELF file, which must not be larger than 36 KiB. Included by
# CMakeLists.txt when cmake/dos.cmake is the toolchain; also run as a script (cmake -P) to check a
# program's size.
#
#   talvek_com(<target>)  makes <target>.COM of the program <target>, with <target>.elf and the
#                         linker's map <target>.map beside it
set(talvek_com_limit 36864)

if(CMAKE_SCRIPT_MODE_FILE)
  file(SIZE ${TALVEK_COM} size)
  get_filename_component(name ${TALVEK_COM} NAME)
  message(STATUS "${name}: ${size} bytes")
  if(size GREATER talvek_com_limit)
    message(FATAL_ERROR "${name} has ${size} bytes, more than ${talvek_com_limit}")
  endif()
  return()
endif()

# start.S is among DOS_INT21_SOURCES.
enable_language(ASM)
set(CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_LINKER} -m elf_i386 <LINK_FLAGS> <OBJECTS> -o <TARGET>")

set(talvek_int21_dir ${CMAKE_CURRENT_LIST_DIR})
# The routines themselves must not be turned into calls of themselves.
set_source_files_properties(${talvek_int21_dir}/text_memory.cpp PROPERTIES
  COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)

function(talvek_com target)
  set(com ${CMAKE_CURRENT_BINARY_DIR}/${target}.COM)
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${talvek_int21_dir}/com.ld)
  target_link_options(${target} PRIVATE -T ${talvek_int21_dir}/com.ld --gc-sections
    --no-warn-rwx-segments -Map=${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${com}
    COMMAND ${CMAKE_COMMAND} -DTALVEK_COM=${com} -P ${talvek_int21_dir}/program.cmake
    BYPRODUCTS ${com}
    VERBATIM)
endfunction()
