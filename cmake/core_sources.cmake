# The sources that name no system, and what the programs over one host share (paths from the
# project's root). The main build and the fuzz build (fuzz/CMakeLists.txt) both take them from here.

# The program itself and the shared runtime: everything above the seam of platform/layer.h.
set(TALVEK_CORE_SOURCES
  driver/program.cpp
  driver/usage.cpp
  driver/prompt.cpp
  config/text_scan.cpp
  config/tables.cpp
  config/config_reader.cpp
  driver/command_line.cpp
  edit/edit_pass.cpp
  edit/target_checks.cpp
  edit/line_match.cpp
  edit/line_template.cpp
  edit/copy_back.cpp
  edit/copy_record.cpp
  edit/dry_run.cpp
  edit/line_block.cpp
  edit/backup.cpp
  platform/io_failure.cpp
  platform/text_stream.cpp
  platform/piece_scan.cpp
  platform/block_file.cpp
  platform/file_lock.cpp
  platform/process.cpp
  platform/heap.cpp
)
# The scan of a read piece: with SSE2 where every processor of the build has it.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND TALVEK_CORE_SOURCES platform/piece_scan_sse2.cpp)
else()
  list(APPEND TALVEK_CORE_SOURCES platform/piece_scan_plain.cpp)
endif()

# The POSIX helpers under the stand-ins of every system's services over POSIX: TALVEK_<HOST>_SOURCES
# is what every layer over that host links beside its own services.
set(TALVEK_POSIX_SOURCES
  platform/posix/host_calls.cpp
  platform/posix/fat_time.cpp
  platform/posix/image.cpp
  platform/posix/process_start.cpp
  platform/posix/parent_directory.cpp
  platform/posix/created_mode.cpp
  platform/posix/full_disk.cpp
  platform/posix/file_table.cpp
)
