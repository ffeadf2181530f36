# Test sources (paths from the project's root).

# Helpers for every test program.
set(SUPPORT_TEST_SOURCES
  tests/support/scratch_dir.cpp
  tests/support/terminal.cpp
)

# Tests of the shared code; they run once in each build's test program.
set(SHARED_TEST_SOURCES
  tests/platform/text_stream_test.cpp
  tests/platform/block_file_test.cpp
  tests/platform/own_files_test.cpp
  tests/platform/file_lock_test.cpp
  tests/platform/process_test.cpp
  tests/platform/heap_test.cpp
  tests/platform/console_test.cpp
  tests/platform/copy_line_test.cpp
  tests/platform/piece_scan_test.cpp
  tests/platform/file_table_test.cpp
  tests/config/text_scan_test.cpp
  tests/config/tables_test.cpp
  tests/config/config_reader_test.cpp
  tests/edit/line_match_test.cpp
  tests/edit/line_template_test.cpp
  tests/edit/copy_back_test.cpp
  tests/edit/copy_record_test.cpp
  tests/edit/backup_test.cpp
  tests/edit/power_cut_test.cpp
  tests/edit/dry_run_test.cpp
  tests/driver/prompt_test.cpp
)

# The end-to-end suite; it runs each built program in scratch directories.
set(E2E_TEST_SOURCES
  tests/e2e/harness.cpp
  tests/e2e/e2e_main.cpp
  tests/e2e/cases.cpp
  tests/e2e/program_test.cpp
  tests/e2e/harness_test.cpp
  tests/e2e/edit_test.cpp
  tests/e2e/command_line_test.cpp
  tests/e2e/faults_test.cpp
  tests/e2e/runs_test.cpp
  tests/e2e/property_test.cpp
  tests/e2e/mistakes_test.cpp
  tests/e2e/extensions_test.cpp
  tests/e2e/real_files_test.cpp
  tests/e2e/undo_test.cpp
)
