#!/usr/bin/env bash
# Install check: lints the manual page, installs the README's build (build/, built if missing)
# into a temporary prefix and runs the installed programs, then builds the Debian package and
# checks it. Non-zero at the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make libgtest-dev groff-base mandoc man-db dpkg-dev file

build=$talvek_build
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "install-check: $*" >&2
  exit 1
}

# Runs the program given in a scratch copy of examples/ with the demonstration's command line and
# checks what it prints and every file it leaves.
check_sample_run() {
  local program=$1 work
  work=$(mktemp -d "$scratch/run.XXXXXX")
  cp examples/Talvek.CFG examples/AUTOEXEC.BAT examples/CONFIG.SYS examples/WERKZEUG.INI "$work"
  local status=0
  (cd "$work" && "$program" ADD D: My_Tools </dev/null >"$work/stdout") || status=$?
  ((status == 0)) || fail "$program ended with exit code $status"
  rm "$work/Talvek.CFG"

  printf '%s\r\n' '' '' "Talvek - Kelvarin v$talvek_version" '' 'Bearbeite AUTOEXEC.BAT' \
    'Bearbeite CONFIG.SYS' 'Bearbeite WERKZEUG.INI' >"$scratch/expected.stdout"
  cmp -s "$work/stdout" "$scratch/expected.stdout" || fail "$program printed other output"
  rm "$work/stdout"

  local expected=$scratch/expected
  rm -rf "$expected"
  mkdir "$expected"
  # shellcheck disable=SC2016 # the dollars are the file's own
  printf '%s\r\n' '@ECHO OFF' 'PROMPT $P$G' 'PATH C:\DOS;C:\WINDOWS' 'SET TEMP=C:\TEMP' \
    'SET PATH=%PATH%;C:\TALVEK' >"$expected/AUTOEXEC.BAT"
  printf '%s\r\n' 'DEVICE=C:\DOS\HIMEM.SYS' 'DOS=HIGH,UMB' 'FILES = 30' 'REM My Tools' \
    'SET TALVEK=C:\TALVEK' 'BUFFERS=20' >"$expected/CONFIG.SYS"
  printf '%s\r\n' '[Allgemein]' 'Sprache=Deutsch' '' '[Werkzeuge]' 'Datenlaufwerk=D:' \
    'Editor=EDIT.COM' >"$expected/WERKZEUG.INI"
  # The temporary file is left holding the edited text of the last target.
  cp "$expected/WERKZEUG.INI" "$expected/Talvek.TMP"
  diff -r "$expected" "$work" >&2 || fail "$program left other files than expected (diff above)"
  echo "$program: sample run as expected"
}

# Checks that the page renders without warnings and that it is in place under its own name and
# under each program's.
check_installed_pages() {
  local man1=$1 name
  [[ -f $man1/talvek.1.gz ]] || fail "$man1/talvek.1.gz is missing"
  gzip -dc "$man1/talvek.1.gz" | cmp -s - docs/talvek.1 ||
    fail "$man1/talvek.1.gz is not docs/talvek.1"
  for name in "${talvek_programs[@]}"; do
    [[ $(readlink "$man1/$name.1.gz") == talvek.1.gz ]] ||
      fail "$man1/$name.1.gz is no link to talvek.1.gz"
    MANWIDTH=80 man --warnings=w -l "$man1/$name.1.gz" >"$scratch/page.txt" 2>"$scratch/man.txt"
    [[ ! -s $scratch/man.txt ]] || fail "man -l $name.1.gz warns: $(cat "$scratch/man.txt")"
    grep -q "^ *${talvek_programs[0]}, " "$scratch/page.txt" ||
      fail "man -l $name.1.gz shows no NAME line"
  done
}

echo "== manual page: groff and mandoc"
groff -man -Tutf8 -ww -z docs/talvek.1 2>"$scratch/groff.txt"
[[ ! -s $scratch/groff.txt ]] || fail "groff warns about docs/talvek.1: $(cat "$scratch/groff.txt")"
mandoc -Tlint -W style docs/talvek.1 || fail "mandoc -Tlint reports on docs/talvek.1"

echo "== build, and install into a temporary prefix"
# Everything: cpack builds the whole tree before it packs.
build_main all >/dev/null
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix"
for program in "${talvek_programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "$prefix/bin/$program is not installed"
  check_sample_run "$prefix/bin/$program"
done
check_installed_pages "$prefix/share/man/man1"

echo "== Debian package"
rm -f "$build"/talvek_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
packages=("$build"/talvek_*.deb)
if ((${#packages[@]} != 1)) || [[ ! -f ${packages[0]} ]]; then
  fail "cpack made no single talvek_*.deb"
fi
deb=${packages[0]}
[[ $(dpkg-deb -f "$deb" Package) == talvek ]] || fail "$deb is not the package talvek"
[[ -n $(dpkg-deb -f "$deb" Depends) ]] || fail "$deb names no dependencies"
# Every entry that is not a directory, with the target of each link.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' |
  sort >"$scratch/contents.txt"
{
  echo ./usr/share/man/man1/talvek.1.gz
  for program in "${talvek_programs[@]}"; do
    echo "./usr/bin/$program"
    echo "./usr/share/man/man1/$program.1.gz -> talvek.1.gz"
  done
} | sort >"$scratch/expected-contents.txt"
diff "$scratch/expected-contents.txt" "$scratch/contents.txt" ||
  fail "$deb holds other files than the programs and the manual page"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in "${talvek_programs[@]}"; do
  check_sample_run "$root/usr/bin/$program"
done
check_installed_pages "$root/usr/share/man/man1"
echo "install-check: all passed ($deb)"
