#!/usr/bin/env bash
# The Windows console program: installs the cross compiler and Wine, builds talvek.exe with the
# README's command, and runs the end-to-end suite (talvek-e2e of the README's build, build/, built
# if missing) against it under Wine. Fails on any failure.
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

echo "== end-to-end suite against talvek.exe under Wine"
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

"$talvek_build/talvek-e2e" --program="$root/tests/e2e/wine-run.sh" --build=win32 \
  --environment=TALVEK_EXE="$program" --environment=WINEPREFIX="$WINEPREFIX"
