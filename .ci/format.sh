#!/usr/bin/env bash
# Formatting: every tracked C++ file (*.cpp, *.h) must be as clang-format makes it with the
# repository's .clang-format. Changes nothing; fails and names each file that differs (apply the
# format with clang-format -i FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages clang-format git

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
((${#files[@]})) || { echo "format: no tracked C++ file found" >&2; exit 1; }
differ=()
for file in "${files[@]}"; do
  clang-format --dry-run -Werror "$file" 2>/dev/null || differ+=("$file")
done
if ((${#differ[@]})); then
  echo "format: ${#differ[@]} of ${#files[@]} files differ from clang-format's (clang-format -i):" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "format: all ${#files[@]} files as clang-format makes them"
