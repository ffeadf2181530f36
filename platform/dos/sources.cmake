# The layer of this system and the stand-in of its services (paths from the project's root).
set(DOS_LAYER_SOURCES
  platform/dos/files.cpp
  platform/dos/process.cpp
  platform/dos/memory.cpp
  platform/dos/host/posix/services.cpp
)

# Tests that hold only for this build; they run in talvek-dos-tests.
set(DOS_TEST_SOURCES
  tests/dos/services_test.cpp
  tests/dos/layer_test.cpp
  # What the DOS program's interrupt handlers decide, tried on the host.
  tests/dos/int21_handlers_test.cpp
  platform/dos/host/int21/handlers.cpp
)
