# Install rules and the Debian package: the program of each system (talvek-dos, ...) in bin/, the
# manual page in share/man/man1/, the copyright, README, changelog and examples in
# share/doc/talvek/, and the DOS program TALVEK.COM in share/talvek/ when its build is named. Each
# destination has a list of its files and one install() of that list.
# Included at the end of the top-level CMakeLists.txt, after the programs are defined.
include(GNUInstallDirs)

# talvek_gzip(source output): writes output as source compressed the way Debian wants it (gzip -9n:
# best compression, no file name and no time stamp, so the same source always gives the same
# bytes). This runs when CMake runs; a change of source makes the next build run CMake again.
find_program(TALVEK_GZIP gzip REQUIRED)
function(talvek_gzip source output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND ${TALVEK_GZIP} -9n -c INPUT_FILE ${source} OUTPUT_FILE ${output}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# bin/
set(talvek_programs ${TALVEK_SYSTEMS})
list(TRANSFORM talvek_programs PREPEND talvek-)
install(TARGETS ${talvek_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# share/man/man1/: one page describes every program. It is installed compressed as talvek.1.gz,
# with a symbolic link to it for each program (talvek-dos.1.gz, ...), so that "man talvek" and
# "man talvek-dos" all show it and the text is kept only once.
set(talvek_manual_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${talvek_manual_dir})
talvek_gzip(${CMAKE_CURRENT_SOURCE_DIR}/docs/talvek.1 ${talvek_manual_dir}/talvek.1.gz)
set(talvek_man1_files ${talvek_manual_dir}/talvek.1.gz)
foreach(program IN LISTS talvek_programs)
  file(CREATE_LINK talvek.1.gz ${talvek_manual_dir}/${program}.1.gz SYMBOLIC)
  list(APPEND talvek_man1_files ${talvek_manual_dir}/${program}.1.gz)
endforeach()
install(FILES ${talvek_man1_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# share/doc/talvek/: the copyright file as it is, the changelog and the README compressed (as
# Debian has every file there but the copyright compressed once it is larger than 4 kB).
set(talvek_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/talvek)
set(talvek_doc_build_dir ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${talvek_doc_build_dir})
talvek_gzip(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog ${talvek_doc_build_dir}/changelog.gz)
talvek_gzip(${CMAKE_CURRENT_SOURCE_DIR}/README.md ${talvek_doc_build_dir}/README.md.gz)
set(talvek_doc_files
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright
    ${talvek_doc_build_dir}/changelog.gz
    ${talvek_doc_build_dir}/README.md.gz)
install(FILES ${talvek_doc_files} DESTINATION ${talvek_doc_dir})

# share/doc/talvek/examples/: the demonstration's configuration and sample files (cmake/packages.cmake), with a note on
# how to run them (examples/demo.sh needs the source tree, so it stays there).
set(talvek_example_files ${talvek_sample_files} packaging/examples/README)
list(TRANSFORM talvek_example_files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
install(FILES ${talvek_example_files} DESTINATION ${talvek_doc_dir}/examples)

# share/talvek/: the DOS program TALVEK.COM, ready to copy onto a DOS disk, when the tree that
# cmake/dos.cmake builds it in is named (-DTALVEK_DOS_BUILD=build-dos).
set(TALVEK_DOS_BUILD "" CACHE PATH "The build folder of TALVEK.COM (cmake/dos.cmake), if any")
set(talvek_data_files)
if(TALVEK_DOS_BUILD)
  list(APPEND talvek_data_files ${TALVEK_DOS_BUILD}/TALVEK.COM)
endif()
install(FILES ${talvek_data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/talvek)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvek)
set(CPACK_PACKAGE_VENDOR Kelvarin)
set(CPACK_PACKAGE_CONTACT "Talvek maintainers <talvek@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "tool to add one line to each of several text configuration files")
# The lines of the long description stay as written; CPack indents them for the control file.
list(JOIN talvek_programs ", " talvek_program_names)
set(CPACK_PACKAGE_DESCRIPTION "Talvek reads a small configuration file of constants, variables
and file edits, and adds one line after the first matching line of each target
file, through the temporary file Talvek.TMP. This package holds one program per
system of one source (${talvek_program_names}), each with its system's
rules, to prepare and try configurations and batch runs for DOS and Windows.")
if(talvek_data_files)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
The DOS program TALVEK.COM, for DOS 3.3 or later on a 386, is in
/usr/share/talvek, to be copied onto a DOS disk or into a DOS emulator.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
