# The layer of this system and its services (paths from the project's root): what the system
# itself decides in host/services.cpp, over one host part: over POSIX, the stand-in of talvek-os2;
# over the Win32 API, the Windows console program talvek.exe.
set(OS2_LAYER_SOURCES
  platform/os2/files.cpp
  platform/os2/process.cpp
  platform/os2/memory.cpp
  platform/os2/host/services.cpp
)
if(WIN32)
  list(APPEND OS2_LAYER_SOURCES platform/os2/host/win32/host.cpp)
else()
  list(APPEND OS2_LAYER_SOURCES platform/os2/host/posix/host.cpp)
endif()

# Tests that hold only for this build; they run in talvek-os2-tests.
set(OS2_TEST_SOURCES
  tests/os2/services_test.cpp
  tests/os2/layer_test.cpp
)
