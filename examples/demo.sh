#!/usr/bin/env bash
# Builds the program of every system and runs the demonstration: each program edits a scratch copy
# of the sample files in this folder (the checkout is never changed) and each file is shown as a
# diff.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../.ci/lib.sh
source "$(dirname "$0")/../.ci/lib.sh"
root=$talvek_root
build_main "${talvek_programs[@]}" >/dev/null

samples=(AUTOEXEC.BAT CONFIG.SYS WERKZEUG.INI)
for program in "${talvek_programs[@]}"; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp "$root/examples/Talvek.CFG" "${samples[@]/#/$root/examples/}" "$work"
  echo "=== $program ADD D: My_Tools   (in a scratch copy of examples/)"
  status=0
  (cd "$work" && "$talvek_build/$program" ADD D: My_Tools) || status=$?
  echo "=== exit code $status"
  for file in "${samples[@]}"; do
    diff -u --label "$file before" --label "$file after" \
      <(tr -d '\r' <"$root/examples/$file") <(tr -d '\r' <"$work/$file") || true
  done
  rm -rf "$work"
  trap - EXIT
done
