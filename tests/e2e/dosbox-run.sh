#!/bin/sh
# Runs the DOS program TALVEK.COM in DOSBox in the place of the program under test of the
# end-to-end suite; .ci/dos.sh shows the whole run:
#   talvek-e2e --program=tests/e2e/dosbox-run.sh --build=dosbox \
#     --environment=TALVEK_COM=/path/to/TALVEK.COM
# The current directory (the scratch directory) is drive C: and the current drive. The program,
# the batch file, standard input and output and the exit code are on drive D:, a folder of this
# script's own, so that they are not among the files the run leaves. DOSBox runs headless with its
# settings from dosbox.conf beside this script. Its shell cannot pass "<", ">" or "|" in a
# parameter, and a "%" in one is doubled here for the batch file.
set -u

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/d" "$work/home"
cp "$TALVEK_COM" "$work/d/TALVEK.COM"

# Standard input as a file; a closed one is an empty file (DOS starts no program without it).
if { true 3<&0; } 2>/dev/null; then cat >"$work/d/IN.TXT"; else : >"$work/d/IN.TXT"; fi

tail=
for argument in "$@"; do
  tail="$tail $(printf '%s' "$argument" | sed 's/%/%%/g')"
done

# The exit code written by a ladder of IF ERRORLEVEL, from 255 down.
{
  printf '@ECHO OFF\r\nC:\r\n'
  printf 'D:\\TALVEK.COM%s <D:\\IN.TXT >D:\\OUT.TXT\r\n' "$tail"
  code=255
  while [ $code -gt 0 ]; do
    printf 'IF ERRORLEVEL %d GOTO E%d\r\n' $code $code
    code=$((code - 1))
  done
  code=0
  while [ $code -le 255 ]; do
    printf ':E%d\r\nECHO %d >D:\\CODE.TXT\r\nGOTO END\r\n' $code $code
    code=$((code + 1))
  done
  printf ':END\r\nEXIT\r\n'
} >"$work/d/RUN.BAT"

HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  dosbox -noconsole -conf "$here/dosbox.conf" \
  -c "mount c \"$PWD\"" -c "mount d \"$work/d\"" -c "D:\\RUN.BAT" >"$work/dosbox.log" 2>&1

if [ ! -f "$work/d/CODE.TXT" ]; then
  echo "dosbox-run.sh: DOSBox ended without the program's exit code" >&2
  cat "$work/dosbox.log" >&2
  exit 125
fi
cat "$work/d/OUT.TXT" 2>/dev/null
exit "$(tr -dc 0-9 <"$work/d/CODE.TXT")"
