#!/usr/bin/env bash
# Builds both programs and runs the demonstration: each program edits a scratch copy of the
# sample files in this folder (the checkout is never changed) and each file is shown as a diff.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target talvek-dos talvek-os2 >/dev/null

samples=(AUTOEXEC.BAT CONFIG.SYS WERKZEUG.INI)
for build in dos os2; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$root/examples/Talvek.CFG" "${samples[@]/#/$root/examples/}" "$work"
  echo "=== talvek-$build ADD D: My_Tools   (in a scratch copy of examples/)"
  status=0
  (cd "$work" && "$root/build/talvek-$build" ADD D: My_Tools) || status=$?
  echo "=== exit code $status"
  for file in "${samples[@]}"; do
    diff -u --label "$file before" --label "$file after" \
      <(tr -d '\r' <"$root/examples/$file") <(tr -d '\r' <"$work/$file") || true
  done
  rm -rf "$work"
  trap - EXIT
done
