#!/bin/sh
# The installation of the example, as a shell script: adds the lines of Talvek.CFG to
# AUTOEXEC.BAT, CONFIG.SYS and WERKZEUG.INI in the current folder, keeping each file's bytes from
# before in NAME.BAK (-b) and adding only what is missing (-u), so that a second run changes
# nothing. uninstall.sh, with the same values, takes the lines out again.
#   sh install.sh D: My_Tools
# TALVEK names the program (talvek-dos unless set; talvek-os2 does the same).
set -eu
if [ "$#" -ne 2 ]; then
  echo "Aufruf: sh install.sh <Laufwerk> <Titel>   (z.B. sh install.sh D: My_Tools)" >&2
  exit 2
fi
"${TALVEK:-talvek-dos}" -u -b ADD "$1" "$2"
