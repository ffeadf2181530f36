# What the project's scripts share; sourced, never run. Sets talvek_root (the project's root),
# talvek_systems (the systems, from cmake/systems.cmake: dos os2), talvek_programs (the program of
# each: talvek-dos talvek-os2), talvek_version (the CMake project's version) and talvek_build (the
# README's build folder, which every script that needs the programs or tests of a plain build
# shares) and talvek_dos_build (the README's build folder of the DOS program TALVEK.COM), and
# defines need_packages, build_main and build_dos.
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
# TALVEK.COM (and VECTORS.COM) there; the build fails when TALVEK.COM is larger than 32 KiB.
build_dos() {
  cmake -S "$talvek_root" -B "$talvek_dos_build" -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake
  cmake --build "$talvek_dos_build" -j"$(nproc)"
}
