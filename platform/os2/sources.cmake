# The layer of this system and the stand-in of its services (paths from the project's root).
set(OS2_LAYER_SOURCES
  platform/os2/files.cpp
  platform/os2/process.cpp
  platform/os2/memory.cpp
  platform/os2/host/services.cpp
)

# Tests that hold only for this build; they run in talvek-os2-tests.
set(OS2_TEST_SOURCES
  tests/os2/child_process.cpp
  tests/os2/services_test.cpp
  tests/os2/layer_test.cpp
)
