#!/bin/sh
# Runs the Windows program under Wine in the place of the program under test of the end-to-end
# suite; .ci/windows.sh shows the whole run:
#   talvek-e2e --program=tests/e2e/wine-run.sh --build=win32 \
#     --environment=TALVEK_EXE=/path/to/talvek.exe --environment=WINEPREFIX=/path/to/prefix
# A run's environment holds only PATH, LC_ALL, TZ and those two. The prefix must exist, with its
# server running, before the first run: a new one takes seconds and reports that on standard error.
set -u

# Wine cannot start a program without a standard handle: it would take whatever it opened first
# for the missing one. Such a handle is given one on which every read and write fails, as on a
# handle that is not there (invalid handle), and which is no device or pipe: input write-only,
# output read-only on this script.
{ true 3<&0; } 2>/dev/null || exec 0>/dev/null
{ true 3>&1; } 2>/dev/null || exec 1<"$0"
true 3>&2 || exec 2<"$0"

# On a terminal, Wine's console takes the typed keys one by one, as the Windows console does; the
# terminal must not collect lines (or echo them) before the console has taken it over.
if [ -t 0 ]; then stty raw -echo; fi

WINEDEBUG=-all exec wine "$TALVEK_EXE" "$@"
