# Install rules and the Debian package: the program of each system (talvek-dos, ...) in bin/, the
# manual page in share/man/man1/. Included at the end of the top-level CMakeLists.txt, after the
# programs are defined.
include(GNUInstallDirs)

set(talvek_programs ${TALVEK_SYSTEMS})
list(TRANSFORM talvek_programs PREPEND talvek-)
install(TARGETS ${talvek_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# One page describes every program. It is installed compressed as talvek.1.gz, with a symbolic link
# to it for each program (talvek-dos.1.gz, ...), so that "man talvek" and "man talvek-dos" all show
# it and the text is kept only once. The compressed page is made when CMake runs; a change of
# docs/talvek.1 makes the next build run CMake again.
set(talvek_manual_page ${CMAKE_CURRENT_SOURCE_DIR}/docs/talvek.1)
set(talvek_manual_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${talvek_manual_page})
file(MAKE_DIRECTORY ${talvek_manual_dir})
file(ARCHIVE_CREATE OUTPUT ${talvek_manual_dir}/talvek.1.gz PATHS ${talvek_manual_page}
     FORMAT raw COMPRESSION GZip)
set(talvek_manual_pages ${talvek_manual_dir}/talvek.1.gz)
foreach(program IN LISTS talvek_programs)
  file(CREATE_LINK talvek.1.gz ${talvek_manual_dir}/${program}.1.gz SYMBOLIC)
  list(APPEND talvek_manual_pages ${talvek_manual_dir}/${program}.1.gz)
endforeach()
install(FILES ${talvek_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvek)
set(CPACK_PACKAGE_VENDOR Kelvarin)
set(CPACK_PACKAGE_CONTACT "Talvek maintainers <talvek@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adds one line to each of several text configuration files")
# The lines of the long description stay as written; CPack indents them for the control file.
list(JOIN talvek_programs ", " talvek_program_names)
set(CPACK_PACKAGE_DESCRIPTION "Talvek reads a small configuration file of constants, variables
and file edits, and adds one line after the first matching line of each target
file, through the temporary file Talvek.TMP. It comes as one program per system
from one source (${talvek_program_names}), each on a stand-in of its
system's services.")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
