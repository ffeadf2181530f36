# The one rule for a program: the core (cmake/core_sources.cmake), one system's layer and that
# system's services over one host (platform/<system>/sources.cmake, through cmake/systems.cmake).
#
#   talvek_program(<name> <system> <host>)       the program <name>: driver/main.cpp over them
#   talvek_link_layer(<target> <system> <host>)  links the same into any other target (a test program)
#
# Hosts: posix (talvek-dos, talvek-os2), win32 (talvek.exe), int21 (TALVEK.COM). A new host is one
# more <SYSTEM>_<HOST>_SOURCES list in the system's sources.cmake, and TALVEK_<HOST>_SOURCES in
# cmake/core_sources.cmake if its layers share code. What only one program needs (a suffix, link
# options) is set on the program's target after the call.
get_filename_component(TALVEK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# Makes the object library <name> from the sources given (paths from the project's root), once.
function(talvek_object_library name)
  if(TARGET ${name})
    return()
  endif()
  set(sources ${ARGN})
  list(TRANSFORM sources PREPEND ${TALVEK_ROOT}/)
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${TALVEK_ROOT})
endfunction()

function(talvek_link_layer target sys host)
  string(TOUPPER ${sys} SYS)
  string(TOUPPER ${host} HOST)
  if(NOT DEFINED ${SYS}_${HOST}_SOURCES)
    message(FATAL_ERROR "platform/${sys}/sources.cmake sets no ${SYS}_${HOST}_SOURCES: "
      "no ${sys} services over ${host}")
  endif()
  talvek_object_library(talvek_core ${TALVEK_CORE_SOURCES})
  talvek_object_library(talvek_${sys}_${host} ${${SYS}_LAYER_SOURCES} ${${SYS}_${HOST}_SOURCES})
  target_link_libraries(${target} PRIVATE talvek_core talvek_${sys}_${host})
  if(DEFINED TALVEK_${HOST}_SOURCES)
    talvek_object_library(talvek_${host} ${TALVEK_${HOST}_SOURCES})
    target_link_libraries(${target} PRIVATE talvek_${host})
  endif()
endfunction()

function(talvek_program name sys host)
  add_executable(${name} ${TALVEK_ROOT}/driver/main.cpp)
  talvek_link_layer(${name} ${sys} ${host})
endfunction()
