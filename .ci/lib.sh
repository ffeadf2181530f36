# What the project's scripts share; sourced, never run. Sets talvek_root (the project's root),
# talvek_systems (the systems, from cmake/systems.cmake: dos os2), talvek_programs (the program of
# each: talvek-dos talvek-os2), talvek_version (the CMake project's version) and talvek_build (the
# README's build folder, which every script that needs the programs or tests of a plain build
# shares) and talvek_dos_build (the README's build folder of the DOS program TALVEK.COM), and
# defines need_packages, build_main, build_dos, expected_samples and check_texts.
# shellcheck shell=bash

talvek_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
talvek_build=$talvek_root/build
talvek_dos_build=$talvek_root/build-dos

read -ra talvek_systems <<<"$(sed -n 's/^set(TALVEK_SYSTEMS \([^)]*\))$/\1/p' \
  "$talvek_root/cmake/systems.cmake")"
if ((${#talvek_systems[@]} == 0)); then
  echo "lib.sh: no set(TALVEK_SYSTEMS ...) line in $talvek_root/cmake/systems.cmake" >&2
  exit 1
fi

# shellcheck disable=SC2034 # used by the scripts that source this file
talvek_programs=("${talvek_systems[@]/#/talvek-}")

talvek_version=$(sed -n 's/^project(Talvek VERSION \([0-9.]*\) .*/\1/p' "$talvek_root/CMakeLists.txt")
if [[ -z $talvek_version ]]; then
  echo "lib.sh: no project(Talvek VERSION ...) line in $talvek_root/CMakeLists.txt" >&2
  exit 1
fi

# need_packages package...: installs those of the Debian packages named that are not installed.
need_packages() {
  local package missing=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f='${Status}' "$package" 2>/dev/null) == "install ok installed" ]] ||
      missing+=("$package")
  done
  if ((${#missing[@]})); then
    echo "== installing ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  fi
}

# build_main target...: configures $talvek_build as the README does (a tree already there keeps its
# settings) and builds the targets named.
build_main() {
  cmake -S "$talvek_root" -B "$talvek_build"
  cmake --build "$talvek_build" -j"$(nproc)" --target "$@"
}

# build_dos: configures $talvek_dos_build with cmake/dos.cmake as the README does and builds
# TALVEK.COM (and VECTORS.COM) there; the build fails when TALVEK.COM is larger than 36 KiB.
build_dos() {
  cmake -S "$talvek_root" -B "$talvek_dos_build" -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake
  cmake --build "$talvek_dos_build" -j"$(nproc)"
}

# expected_samples folder: writes the worked example's three sample files into the folder as its
# run (ADD D: My_Tools) leaves them.
expected_samples() {
  # shellcheck disable=SC2016 # the dollars are the file's own
  printf '%s\r\n' '@ECHO OFF' 'PROMPT $P$G' 'PATH C:\DOS;C:\WINDOWS' 'SET TEMP=C:\TEMP' \
    'SET PATH=%PATH%;C:\TALVEK' >"$1/AUTOEXEC.BAT"
  printf '%s\r\n' 'DEVICE=C:\DOS\HIMEM.SYS' 'DOS=HIGH,UMB' 'FILES = 30' 'REM My Tools' \
    'SET TALVEK=C:\TALVEK' 'BUFFERS=20' >"$1/CONFIG.SYS"
  printf '%s\r\n' '[Allgemein]' 'Sprache=Deutsch' '' '[Werkzeuge]' 'Datenlaufwerk=D:' \
    'Editor=EDIT.COM' >"$1/WERKZEUG.INI"
}

# check_texts [--width N] file...: each file given must be a text of DOS and Windows, every line
# ending with CR LF, the last one too; with --width, no line wider than N columns. Names each file
# that is not.
check_texts() {
  local width=0 file status=0
  if [[ $1 == --width ]]; then
    width=$2
    shift 2
  fi
  for file in "$@"; do
    if ! LC_ALL=C awk -v width="$width" '
        !/\r$/ || /\r./ { print FILENAME ":" FNR ": no line ending with CR LF"; bad = 1; exit }
        width && length($0) > width + 1 {
          print FILENAME ":" FNR ": wider than " width " columns"; bad = 1; exit
        }
        END { exit bad }' "$file" >&2 || [[ -n $(tail -c1 "$file" | tr -d '\n') ]]; then
      echo "check_texts: $file is not a text of CR LF lines as it must be" >&2
      status=1
    fi
  done
  return $status
}
