#!/usr/bin/env bash
# Builds talvek-dos and talvek-os2 (build/) and runs the demonstration: each shows in a dry run
# what it would change in a scratch copy of the sample files in this folder (the checkout is never
# changed), edits them (each file is then shown as a diff), and runs again adding only what is
# missing, which changes nothing.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../.ci/lib.sh
source "$(dirname "$0")/../.ci/lib.sh"
root=$talvek_root
build_main "${talvek_programs[@]}" >/dev/null

samples=(AUTOEXEC.BAT CONFIG.SYS WERKZEUG.INI)

# Which of the samples in the scratch copy ($work) still hold the bytes, and the date and time, of
# those in the folder given.
unchanged() {
  local file kept=()
  for file in "${samples[@]}"; do
    if cmp -s "$1/$file" "$work/$file" &&
      ! [[ "$1/$file" -nt "$work/$file" || "$1/$file" -ot "$work/$file" ]]; then
      kept+=("$file")
    fi
  done
  echo "unchanged: ${kept[*]:-none}"
}

for program in "${talvek_programs[@]}"; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -p "$root/examples/Talvek.CFG" "${samples[@]/#/$root/examples/}" "$work"
  echo "=== $program -n ADD D: My_Tools   (a dry run in a scratch copy of examples/)"
  status=0
  (cd "$work" && "$talvek_build/$program" -n ADD D: My_Tools) || status=$?
  echo "=== exit code $status; $(unchanged "$root/examples") by the dry run"
  echo "=== $program ADD D: My_Tools"
  status=0
  (cd "$work" && "$talvek_build/$program" ADD D: My_Tools) || status=$?
  echo "=== exit code $status"
  for file in "${samples[@]}"; do
    diff -u --label "$file before" --label "$file after" \
      <(tr -d '\r' <"$root/examples/$file") <(tr -d '\r' <"$work/$file") || true
  done
  mkdir "$work/after"
  cp -p "${samples[@]/#/$work/}" "$work/after"
  echo "=== $program -u ADD D: My_Tools   (again, adding only what is missing)"
  status=0
  (cd "$work" && "$talvek_build/$program" -u ADD D: My_Tools) || status=$?
  echo "=== exit code $status; $(unchanged "$work/after") by the second run"
  rm -rf "$work"
  trap - EXIT
done
