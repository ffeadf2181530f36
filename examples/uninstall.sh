#!/bin/sh
# The uninstallation of the example, as a shell script: takes the lines that install.sh added with
# the same values out of AUTOEXEC.BAT, CONFIG.SYS and WERKZEUG.INI in the current folder again, so
# that each file is as it was before the installation (the date and time are the run's). No new
# backups: the NAME.BAK files of the installation stay as they are.
#   sh uninstall.sh D: My_Tools
# TALVEK names the program (talvek-dos unless set; talvek-os2 does the same).
set -eu
if [ "$#" -ne 2 ]; then
  echo "Aufruf: sh uninstall.sh <Laufwerk> <Titel>   (z.B. sh uninstall.sh D: My_Tools)" >&2
  exit 2
fi
"${TALVEK:-talvek-dos}" DEL "$1" "$2"
