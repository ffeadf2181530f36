#!/usr/bin/env bash
# The Windows console program: installs the cross compiler and Wine, builds talvek.exe with the
# README's command, checks the zip for Windows (its files and texts, and examples\INSTALL.CMD run
# under Wine from the unpacked zip), and runs the end-to-end suite (talvek-e2e of the README's
# build, build/, built if missing) against talvek.exe under Wine. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make libgtest-dev g++-mingw-w64-x86-64 wine wine64

jobs=$(nproc)
root=$talvek_root
program=$root/build-windows/talvek.exe

echo "== build talvek.exe"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build-windows -j"$jobs"
# Static: the program needs no DLL beside it, only the system's own.
if x86_64-w64-mingw32-objdump -p "$program" | grep -i "DLL Name" |
  grep -viE "DLL Name: (kernel32|msvcrt)\.dll$"; then
  echo "talvek.exe needs a DLL that Windows does not have" >&2
  exit 1
fi

echo "== build the end-to-end suite"
build_main talvek-e2e

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
finish() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
# A fresh prefix, and one server with the system's background processes kept running for the
# whole suite: started by the first run of a test, they would hold its outputs open.
wineboot --init >/dev/null 2>&1
wineserver -w
wineserver -p
wine "$program" </dev/null >/dev/null 2>&1 || true

echo "== the zip for Windows, unpacked and its examples\\INSTALL.CMD run under Wine"
cmake --build build-windows --target zip >/dev/null
zip=$work/zip
mkdir "$zip"
(cd "$zip" && cmake -E tar xf "$root/build-windows/talvek-$talvek_version-windows.zip")
(cd "$zip" && find . -type f | sed 's|^\./||' | sort) >"$work/files"
printf '%s\n' talvek.exe README.TXT LICENSE.TXT examples/Talvek.CFG examples/AUTOEXEC.BAT \
  examples/CONFIG.SYS examples/WERKZEUG.INI examples/INSTALL.CMD examples/UNINST.CMD | sort >"$work/expected-files"
diff "$work/expected-files" "$work/files" >&2 ||
  { echo "the zip holds other files than these (diff above)" >&2; exit 1; }
mapfile -t texts < <(grep -v '\.exe$' "$work/files")
check_texts "${texts[@]/#/$zip/}"
tr -d '\r' <"$zip/README.TXT" | cmp -s - README.md ||
  { echo "README.TXT is not README.md with CR LF line ends" >&2; exit 1; }
# install folder expected-status [script]: runs INSTALL.CMD (or the script named) D: My_Tools in
# the folder under Wine (the folder above it holds talvek.exe) and checks its exit status; its
# output is in $work/out.
install() {
  local status=0 script=${3:-INSTALL.CMD}
  (cd "$1" && wine cmd /c "$script" D: My_Tools </dev/null >"$work/out" 2>&1) || status=$?
  if ((status != $2)); then
    cat "$work/out" >&2
    echo "$script in $1 ended with $status and the output above, not $2" >&2
    exit 1
  fi
}
# Twice in examples\ (the second run adds nothing), once in a copy without WERKZEUG.INI, where
# the dry run stops it before anything is changed, and once in a copy followed by UNINST.CMD,
# which gives every file back.
cp -r "$zip/examples" "$zip/nofile"
rm "$zip/nofile/WERKZEUG.INI"
cp -r "$zip/examples" "$zip/undo"
install "$zip/undo" 0
install "$zip/undo" 0 UNINST.CMD
rm "$zip/undo/Talvek.TMP"
diff -r "$zip/examples" "$zip/undo" >&2 ||
  { echo "UNINST.CMD did not give back the files as they were before INSTALL.CMD (diff above)" >&2
    exit 1; }
install "$zip/examples" 0
install "$zip/examples" 0
[[ $(tr -d '\r' <"$work/out" | grep -cxE 'Text schon vorhanden in [A-Z]+\.(BAT|SYS|INI)') == 6 ]] ||
  { cat "$work/out" >&2; echo "the second INSTALL.CMD did not find every line there" >&2; exit 1; }
install "$zip/nofile" 1
mkdir "$work/expected"
(cd "$root/examples" && cp Talvek.CFG AUTOEXEC.BAT CONFIG.SYS INSTALL.CMD UNINST.CMD "$work/expected")
diff -r "$work/expected" "$zip/nofile" >&2 ||
  { echo "INSTALL.CMD changed files in nofile (diff above)" >&2; exit 1; }
expected_samples "$work/expected"
cp "$work/expected/WERKZEUG.INI" "$work/expected/Talvek.TMP"
diff -r "$work/expected" "$zip/examples" >&2 ||
  { echo "INSTALL.CMD left other files than expected in examples (diff above)" >&2; exit 1; }
echo "the zip for Windows: its files and texts as they must be; INSTALL.CMD edits, adds nothing" \
  "the second time, and stops at a missing file before it changes anything; UNINST.CMD gives" \
  "every file back"

echo "== end-to-end suite against talvek.exe under Wine"
"$talvek_build/talvek-e2e" --program="$root/tests/e2e/wine-run.sh" --build=win32 \
  --environment=TALVEK_EXE="$program" --environment=WINEPREFIX="$WINEPREFIX"
