#!/usr/bin/env bash
# Install check: finds the CMake project's version in the documents, lints the manual page,
# installs the README's build (build/, built if missing, with the DOS program of build-dos/ named)
# into a temporary prefix and runs the installed programs on the installed examples, then builds
# the Debian package, checks its contents the same way and runs lintian --pedantic on it, which
# must report nothing. Non-zero at the first fault.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make libgtest-dev groff-base mandoc man-db dpkg-dev file lintian

build=$talvek_build
example_files=(Talvek.CFG AUTOEXEC.BAT CONFIG.SYS WERKZEUG.INI)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "install-check: $*" >&2
  exit 1
}

# Runs the program given in a scratch copy of the examples folder given with the demonstration's
# command line and checks what it prints and every file it leaves.
check_sample_run() {
  local program=$1 examples=$2 work
  work=$(mktemp -d "$scratch/run.XXXXXX")
  cp "${example_files[@]/#/$examples/}" "$work"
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
  expected_samples "$expected"
  # The temporary file is left holding the edited text of the last target.
  cp "$expected/WERKZEUG.INI" "$expected/Talvek.TMP"
  diff -r "$expected" "$work" >&2 || fail "$program left other files than expected (diff above)"
  echo "$program: sample run as expected"
}

# Checks that the file given is compressed as Debian wants it: gzip -9n, so no file name, no time
# stamp and the flag of best compression in the header.
check_gzip_header() {
  [[ $(od -An -tx1 -N10 "$1" | tr -d ' \n') == 1f8b0800000000000203 ]] ||
    fail "$1 is not compressed with gzip -9n"
}

# Checks the documents folder given against the sources: the copyright file as it is, the
# changelog and the README compressed, the examples and their note as they are.
check_installed_docs() {
  local docs=$1 name
  cmp -s "$docs/copyright" packaging/copyright || fail "$docs/copyright is not packaging/copyright"
  check_gzip_header "$docs/changelog.gz"
  gzip -dc "$docs/changelog.gz" | cmp -s - packaging/changelog ||
    fail "$docs/changelog.gz is not packaging/changelog"
  check_gzip_header "$docs/README.md.gz"
  gzip -dc "$docs/README.md.gz" | cmp -s - README.md || fail "$docs/README.md.gz is not README.md"
  for name in "${example_files[@]}"; do
    cmp -s "$docs/examples/$name" "examples/$name" ||
      fail "$docs/examples/$name is not examples/$name"
  done
  cmp -s "$docs/examples/README" packaging/examples/README ||
    fail "$docs/examples/README is not packaging/examples/README"
}

# Checks that the page renders without warnings and that it is in place under its own name and
# under each program's.
check_installed_pages() {
  local man1=$1 name
  [[ -f $man1/talvek.1.gz ]] || fail "$man1/talvek.1.gz is missing"
  check_gzip_header "$man1/talvek.1.gz"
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

# Checks that the folder given holds the DOS program as its build made it, and not as a program of
# this host (no execute bit).
check_installed_dos_program() {
  local com=$1/TALVEK.COM
  cmp -s "$com" "$talvek_dos_build/TALVEK.COM" || fail "$com is not the built TALVEK.COM"
  [[ ! -x $com ]] || fail "$com is executable"
}

echo "== the version of the CMake project ($talvek_version) in the documents"
# Its one home is project(Talvek VERSION ...) in CMakeLists.txt. The manual page's title line,
# the banner and the Debian package's name wherever the manual page or the README quote them, and
# the changelog's latest entry must name it; the changelog's older entries keep their own.
grep -q "^\.TH TALVEK 1 [0-9-]* \"Talvek $talvek_version\" " docs/talvek.1 ||
  fail "the title line of docs/talvek.1 does not name version $talvek_version"
for document in docs/talvek.1 README.md; do
  others=$(grep -oE '(Kelvarin v|talvek[_-])[0-9.]*[0-9]' "$document" |
    grep -vxE "(Kelvarin v|talvek[_-])${talvek_version//./\\.}" || true)
  [[ -z $others ]] || fail "$document names another version: $others"
done
[[ $(head -n1 packaging/changelog) == "talvek ($talvek_version) "* ]] ||
  fail "the latest entry of packaging/changelog is not for version $talvek_version"

echo "== manual page: groff and mandoc"
for device in "" -Tutf8; do
  # shellcheck disable=SC2086 # no device is no argument
  groff -ww -man -z $device docs/talvek.1 2>"$scratch/groff.txt"
  [[ ! -s $scratch/groff.txt ]] ||
    fail "groff $device warns about docs/talvek.1: $(cat "$scratch/groff.txt")"
done
mandoc -Tlint -W style docs/talvek.1 || fail "mandoc -Tlint reports on docs/talvek.1"

echo "== build, and install into a temporary prefix"
# The DOS program TALVEK.COM, which the host tree installs and packages from its own build.
build_dos >/dev/null
cmake -S . -B "$build" -DTALVEK_DOS_BUILD="$talvek_dos_build" >/dev/null
# Everything: cpack builds the whole tree before it packs.
build_main all >/dev/null
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix"
for program in "${talvek_programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "$prefix/bin/$program is not installed"
  check_sample_run "$prefix/bin/$program" "$prefix/share/doc/talvek/examples"
done
check_installed_pages "$prefix/share/man/man1"
check_installed_docs "$prefix/share/doc/talvek"
check_installed_dos_program "$prefix/share/talvek"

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
  printf './usr/share/doc/talvek/%s\n' copyright changelog.gz README.md.gz
  printf './usr/share/doc/talvek/examples/%s\n' "${example_files[@]}" README
  echo ./usr/share/talvek/TALVEK.COM
} | sort >"$scratch/expected-contents.txt"
diff "$scratch/expected-contents.txt" "$scratch/contents.txt" ||
  fail "$deb holds other files than the programs, TALVEK.COM, the manual page and the documents"
root=$scratch/root
dpkg-deb -x "$deb" "$root"
for program in "${talvek_programs[@]}"; do
  check_sample_run "$root/usr/bin/$program" "$root/usr/share/doc/talvek/examples"
done
check_installed_pages "$root/usr/share/man/man1"
check_installed_docs "$root/usr/share/doc/talvek"
check_installed_dos_program "$root/usr/share/talvek"

echo "== lintian"
# Every tag fails the check, down to the pedantic ones. Lintian's note that it runs as root goes
# to standard error and is left out.
status=0
lintian --pedantic --fail-on error,warning,info,pedantic "$deb" >"$scratch/lintian.txt" \
  2>"$scratch/lintian-stderr.txt" || status=$?
cat "$scratch/lintian.txt"
grep -v '^running with root privileges is not recommended!$' "$scratch/lintian-stderr.txt" >&2 ||
  true
if ((status != 0)) || [[ -s $scratch/lintian.txt ]]; then
  fail "lintian --pedantic reports on $deb (exit code $status)"
fi
echo "install-check: all passed ($deb)"
