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

# The DOS services over INT 21h, on DOS itself: TALVEK.COM (cmake/dos.cmake). Its start code, and
# the C library routines that the shared code calls.
set(DOS_INT21_SOURCES
  platform/dos/host/int21/start.S
  platform/dos/host/int21/services.cpp
  platform/dos/host/int21/handlers.cpp
  platform/dos/host/int21/text_memory.cpp
)

# Tests that hold only for this build; they run in talvek-dos-tests.
set(DOS_TEST_SOURCES
  tests/dos/services_test.cpp
  tests/dos/layer_test.cpp
  # What the DOS program's interrupt handlers decide, tried on the host.
  tests/dos/int21_handlers_test.cpp
  platform/dos/host/int21/handlers.cpp
)
