#!/bin/sh
# Writes a text file of the DOS or Windows package at build time, with CR LF line ends:
#   text_file.sh crlf SOURCE OUTPUT     the source as it is, each line ending in CR LF
#   text_file.sh manual SOURCE OUTPUT   the manual page SOURCE as plain text in code page 437, in
#                                       lines of at most 79 columns
# Fails, leaving no output, when groff warns, a character has no place in code page 437 or a
# line is too wide.
set -eu
mode=$1 source=$2 output=$3
mkdir -p "$(dirname "$output")"
trap 'rm -f "$output.tmp" "$output.tmp.latin1"' EXIT
case $mode in
crlf)
  sed 's/\r$//; s/$/\r/' "$source" >"$output.tmp"
  ;;
manual)
  # groff -Tlatin1 without bold, underlining or overstriking (grotty -cbou), indented by 4
  # columns (not 7, so that the displays fit), one page without page breaks; then the code
  # page, and CR LF.
  groff -man -Tlatin1 -P-cbou -rcR=1 -rIN=4n -ww "$source" \
    2>"$output.tmp" >"$output.tmp.latin1" || true
  if [ -s "$output.tmp" ] || [ ! -s "$output.tmp.latin1" ]; then
    cat "$output.tmp" >&2
    echo "text_file.sh: groff cannot render $source without a warning" >&2
    exit 1
  fi
  iconv -f LATIN1 -t CP437 "$output.tmp.latin1" >"$output.tmp"
  sed -i 's/$/\r/' "$output.tmp"
  # 79 columns and the CR.
  if ! LC_ALL=C awk '
      length($0) > 80 { print FILENAME ":" NR ": " length($0) - 1 " columns"; bad = 1 }
      END { exit bad }' "$output.tmp" >&2; then
    echo "text_file.sh: $source renders lines wider than 79 columns" >&2
    exit 1
  fi
  ;;
*)
  echo "text_file.sh: no mode $mode" >&2
  exit 1
  ;;
esac
mv "$output.tmp" "$output"
