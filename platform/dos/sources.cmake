# The DOS layer (paths from the project's root), read through cmake/systems.cmake.

# The layer itself, the same over every host.
set(DOS_LAYER_SOURCES
  platform/dos/files.cpp
  platform/dos/process.cpp
  platform/dos/memory.cpp
)

# The DOS services over POSIX: talvek-dos.
set(DOS_POSIX_SOURCES
  platform/dos/host/posix/services.cpp
)

# Tests that hold only for this build; they run in talvek-dos-tests.
set(DOS_TEST_SOURCES
  tests/dos/services_test.cpp
  tests/dos/layer_test.cpp
)
