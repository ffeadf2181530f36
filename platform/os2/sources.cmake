# The OS/2 layer (paths from the project's root), read through cmake/systems.cmake.

# The layer itself and what OS/2 itself decides (host/services.cpp), the same over every host.
set(OS2_LAYER_SOURCES
  platform/os2/files.cpp
  platform/os2/process.cpp
  platform/os2/memory.cpp
  platform/os2/host/services.cpp
)

# The OS/2 services over POSIX: talvek-os2.
set(OS2_POSIX_SOURCES
  platform/os2/host/posix/host.cpp
)

# The OS/2 services over the Win32 API: the Windows console program talvek.exe.
set(OS2_WIN32_SOURCES
  platform/os2/host/win32/host.cpp
)

# Tests that hold only for this build; they run in talvek-os2-tests.
set(OS2_TEST_SOURCES
  tests/os2/services_test.cpp
  tests/os2/layer_test.cpp
)
