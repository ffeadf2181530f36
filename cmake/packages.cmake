# The zips for users of DOS and Windows, each made by its program's build (not part of "all"):
#   cmake --build build-dos --target zip       build-dos/TALVEK.ZIP, a package in FreeDOS's form
#   cmake --build build-windows --target zip   build-windows/talvek-<version>-windows.zip
# Their texts are written at build time by packaging/text_file.sh with CR LF line ends; the DOS
# user's guide is the manual page as plain text in code page 437 (groff, iconv).

# The configuration and sample files of the worked example, which every package carries.
set(talvek_sample_files examples/Talvek.CFG examples/AUTOEXEC.BAT examples/CONFIG.SYS
    examples/WERKZEUG.INI)
# What the DOS package's EXAMPLE folder holds, each under its name in upper case (8.3).
set(talvek_dos_example_files ${talvek_sample_files} examples/INSTALL.BAT examples/UNINST.BAT)
# What the Windows zip's examples folder holds.
set(talvek_windows_example_files ${talvek_sample_files} examples/INSTALL.CMD
    examples/UNINST.CMD)

# The day of the latest release, YYYY-MM-DD, from the trailer of the changelog's first entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog talvek_trailer
     REGEX "^ -- .*, [0-9]+ [A-Z][a-z][a-z] [0-9]+ " LIMIT_COUNT 1)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) " talvek_trailer "${talvek_trailer}")
set(talvek_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND talvek_months "${CMAKE_MATCH_2}" talvek_month)
if(talvek_month LESS 0)
  message(FATAL_ERROR "packaging/changelog: no date in its first entry's trailer")
endif()
set(talvek_day ${CMAKE_MATCH_1})
set(talvek_year ${CMAKE_MATCH_3})
math(EXPR talvek_month "${talvek_month} + 1")
string(REGEX REPLACE "^(.)$" "0\\1" talvek_month "${talvek_month}")
string(REGEX REPLACE "^(.)$" "0\\1" talvek_day "${talvek_day}")
set(talvek_release_date "${talvek_year}-${talvek_month}-${talvek_day}")

# talvek_package_file(<list> <mode> <source> <output>): output written from source at build
# time (<mode>: copy; strip, a program without its symbols and debugging information; or crlf or
# manual of packaging/text_file.sh), appended to <list>.
function(talvek_package_file list mode source output)
  if(mode STREQUAL copy)
    set(command ${CMAKE_COMMAND} -E copy ${source} ${output})
  elseif(mode STREQUAL strip)
    get_filename_component(folder ${output} DIRECTORY)
    set(command ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_STRIP} -o ${output} ${source})
  else()
    set(command sh ${PROJECT_SOURCE_DIR}/packaging/text_file.sh ${mode} ${source} ${output})
  endif()
  add_custom_command(OUTPUT ${output} COMMAND ${command}
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/packaging/text_file.sh VERBATIM)
  set(${list} ${${list}} ${output} PARENT_SCOPE)
endfunction()

# talvek_zip(<zip> <folder> <files>...): the target "zip", which packs the files (all in
# <folder>) into <zip>, with the paths they have below <folder>.
function(talvek_zip zip folder)
  set(members ${ARGN})
  list(TRANSFORM members REPLACE "^${folder}/" "")
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- ${members}
    WORKING_DIRECTORY ${folder}
    DEPENDS ${ARGN} VERBATIM)
  add_custom_target(zip DEPENDS ${zip})
endfunction()

# TALVEK.ZIP: APPINFO\TALVEK.LSM (the package's description), BIN\TALVEK.COM, DOC\TALVEK\ with
# the user's guide TALVEK.TXT and LICENSE.TXT, and EXAMPLE\. Every name is 8.3, every text CR LF.
function(talvek_dos_zip)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/zip)
  file(REMOVE_RECURSE ${folder})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/dos/TALVEK.LSM.in ${folder}/APPINFO/TALVEK.LSM
                 @ONLY NEWLINE_STYLE CRLF)
  set(files ${folder}/APPINFO/TALVEK.LSM)
  talvek_package_file(files copy ${CMAKE_CURRENT_BINARY_DIR}/TALVEK.COM ${folder}/BIN/TALVEK.COM)
  talvek_package_file(files manual ${PROJECT_SOURCE_DIR}/docs/talvek.1
                      ${folder}/DOC/TALVEK/TALVEK.TXT)
  talvek_package_file(files crlf ${PROJECT_SOURCE_DIR}/LICENSE ${folder}/DOC/TALVEK/LICENSE.TXT)
  foreach(source IN LISTS talvek_dos_example_files)
    get_filename_component(name ${source} NAME)
    string(TOUPPER ${name} name)
    talvek_package_file(files copy ${PROJECT_SOURCE_DIR}/${source} ${folder}/EXAMPLE/${name})
  endforeach()
  talvek_zip(${CMAKE_CURRENT_BINARY_DIR}/TALVEK.ZIP ${folder} ${files})
  add_dependencies(zip TALVEK)
endfunction()

# talvek-<version>-windows.zip: talvek.exe (stripped), README.TXT and LICENSE.TXT, and examples\.
function(talvek_windows_zip)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/zip)
  file(REMOVE_RECURSE ${folder})
  set(files)
  talvek_package_file(files strip ${CMAKE_CURRENT_BINARY_DIR}/talvek.exe ${folder}/talvek.exe)
  talvek_package_file(files crlf ${PROJECT_SOURCE_DIR}/README.md ${folder}/README.TXT)
  talvek_package_file(files crlf ${PROJECT_SOURCE_DIR}/LICENSE ${folder}/LICENSE.TXT)
  foreach(source IN LISTS talvek_windows_example_files)
    get_filename_component(name ${source} NAME)
    talvek_package_file(files copy ${PROJECT_SOURCE_DIR}/${source} ${folder}/examples/${name})
  endforeach()
  talvek_zip(${CMAKE_CURRENT_BINARY_DIR}/talvek-${PROJECT_VERSION}-windows.zip ${folder} ${files})
  add_dependencies(zip talvek)
endfunction()
