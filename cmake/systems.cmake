# The systems Talvek is built for, and each system's own source lists. Every system has its layer in
# platform/<system>/ and a platform/<system>/sources.cmake that sets <SYSTEM>_LAYER_SOURCES, the
# services over each host as <SYSTEM>_<HOST>_SOURCES (DOS_POSIX_SOURCES, OS2_WIN32_SOURCES, ...)
# and <SYSTEM>_TEST_SOURCES. Paths are from the project's root.
#
# The shell scripts read the list from the set() line below (.ci/lib.sh): keep it on one line.
set(TALVEK_SYSTEMS dos os2)

foreach(talvek_system IN LISTS TALVEK_SYSTEMS)
  include(${CMAKE_CURRENT_LIST_DIR}/../platform/${talvek_system}/sources.cmake)
endforeach()
