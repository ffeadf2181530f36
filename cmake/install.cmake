# Install rules and the Debian package: both programs in bin/, the manual page in share/man/man1/.
# Included at the end of the top-level CMakeLists.txt, after both programs are defined.
include(GNUInstallDirs)

install(TARGETS talvek-dos talvek-os2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The DOS program TALVEK.COM, built in a tree of its own with cmake/dos.cmake: installed and
# packaged with the others, ready to copy onto a DOS disk, when that tree is named.
set(TALVEK_DOS_BUILD "" CACHE PATH "The build folder of TALVEK.COM (cmake/dos.cmake)")
if(TALVEK_DOS_BUILD)
  install(FILES ${TALVEK_DOS_BUILD}/TALVEK.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/talvek)
endif()

# One page describes both programs. It is installed compressed as talvek.1.gz, with
# talvek-dos.1.gz and talvek-os2.1.gz as symbolic links to it, so that "man talvek",
# "man talvek-dos" and "man talvek-os2" all show it and the text is kept only once. The compressed
# page is made when CMake runs; a change of docs/talvek.1 makes the next build run CMake again.
set(talvek_manual_page ${CMAKE_CURRENT_SOURCE_DIR}/docs/talvek.1)
set(talvek_manual_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${talvek_manual_page})
file(MAKE_DIRECTORY ${talvek_manual_dir})
file(ARCHIVE_CREATE OUTPUT ${talvek_manual_dir}/talvek.1.gz PATHS ${talvek_manual_page}
     FORMAT raw COMPRESSION GZip)
foreach(program talvek-dos talvek-os2)
  file(CREATE_LINK talvek.1.gz ${talvek_manual_dir}/${program}.1.gz SYMBOLIC)
endforeach()
install(FILES
  ${talvek_manual_dir}/talvek.1.gz
  ${talvek_manual_dir}/talvek-dos.1.gz
  ${talvek_manual_dir}/talvek-os2.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talvek)
set(CPACK_PACKAGE_VENDOR Kelvarin)
set(CPACK_PACKAGE_CONTACT "Talvek maintainers <talvek@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adds one line to each of several text configuration files")
# The lines of the long description stay as written; CPack indents them for the control file.
set(CPACK_PACKAGE_DESCRIPTION "Talvek reads a small configuration file of constants, variables
and file edits, and adds one line after the first matching line of each target
file, through the temporary file Talvek.TMP. It comes as two programs from one
source, talvek-dos and talvek-os2, each on a stand-in of its system's services.")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
