#!/usr/bin/env bash
# The DOS program: installs DOSBox, builds TALVEK.COM with the README's command (build-dos/; the
# build fails beyond 36 KiB), runs VECTORS.COM in DOSBox, checks the package TALVEK.ZIP (its
# files, names and texts, and EXAMPLE\INSTALL.BAT run in DOSBox from the unpacked package), and
# runs the end-to-end suite (talvek-e2e of the README's build, build/, built if missing) against
# TALVEK.COM in DOSBox, several DOSBoxes at once. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make libgtest-dev dosbox groff-base

jobs=$(nproc)
root=$talvek_root
program=$talvek_dos_build/TALVEK.COM

echo "== build TALVEK.COM"
build_dos
echo "TALVEK.COM: $(stat -c %s "$program") bytes"

echo "== the interrupt handlers of TALVEK.COM in DOSBox, raised by VECTORS.COM"
# DOSBox cannot be driven to a Ctrl-Break or a critical error: VECTORS.COM raises both interrupts
# itself; the break ends it with 255 after its waiting output. Given a word, it holds breaks first:
# the break then waits until it lets them through.
scratch=$(mktemp -d)
mkdir "$scratch/run"
# run_vectors WORD...: runs VECTORS.COM with the words; fails unless it ends with 255 after
# writing what $scratch/expected holds.
run_vectors() {
  local status=0
  (cd "$scratch/run" && TALVEK_COM="$talvek_dos_build/VECTORS.COM" \
    "$root/tests/e2e/dosbox-run.sh" "$@" </dev/null >"$scratch/out") || status=$?
  if ((status != 255)) || ! cmp -s "$scratch/expected" "$scratch/out"; then
    cat "$scratch/out" >&2
    echo "VECTORS.COM $* ended with $status and the output above, not as expected" >&2
    exit 1
  fi
}
{
  printf '%s\r\n' \
    'ok   start-up takes both vectors into the program' \
    "ok   the system's vectors are put back" \
    'ok   and taken again' \
    'ok   a critical error is answered with fail' \
    'ok   every other register is kept' \
    'ok   the call it fails stores 150 plus its number' \
    'ok   the next failure is an ordinary one'
  printf 'waiting output, then a break'
} >"$scratch/expected"
run_vectors
printf '%s\r\n%s' 'ok   a held break lets the program go on' \
  'waiting output, then the held break' >"$scratch/expected"
run_vectors HELD
rm -rf "$scratch"
echo "VECTORS.COM: every check holds"

echo "== TALVEK.COM in DOSBox on nearly full drives"
# DOSBox takes every byte of a write and loses what the host's disk has no room for at the close.
# On drives (a tmpfs, which only root may mount; elsewhere this is skipped) of 7 to 11 pages of
# 4 KiB, a target of 3 pages grows into a fourth while Talvek.TMP holds 4. Whatever the room, a
# run never ends with 0 and a cut target: it ends with 0 and the target edited, with 101 and the
# target as it was and no record, or with 255 as a copy-back filled in part (the record kept),
# which a run with room finishes. At least one of the drives must be too small.
full=$(mktemp -d)
if mount -t tmpfs -o size=4k tmpfs "$full" 2>/dev/null; then
  umount "$full"
  awk 'BEGIN { while (n < 12240) { s = sprintf("LINE %05d OF THE TARGET TEXT", i++); printf "%s\r\n", s
                 n += length(s) + 2 }
               x = ""; while (length(x) < 12280 - n - 2) x = x "X"; printf "%s\r\n", x }' \
    >"$full.original"
  cp "$full.original" "$full.edited" && printf 'NEW LINE TEXT\r\n' >>"$full.edited"
  failed=0
  for pages in 7 8 9 10 11; do
    mount -t tmpfs -o size=$((pages * 4))k tmpfs "$full"
    cp "$full.original" "$full/T.TXT"
    printf 'FILE T.TXT \\E NEW LINE TEXT\r\n' >"$full/TALVEK.CFG"
    status=0
    (cd "$full" && TALVEK_COM=$program "$root/tests/e2e/dosbox-run.sh" ADD </dev/null >"$full.out") ||
      status=$?
    verdict=
    case $status in
    0) cmp -s "$full/T.TXT" "$full.edited" || verdict="ended with 0 and a target not edited" ;;
    101) if ! cmp -s "$full/T.TXT" "$full.original" || [[ -f $full/TALVEK.\$\$\$ ]]; then
        verdict="ended with 101 and a changed target or a record"
      fi ;;
    255) if ! grep -q 'Talvek.TMP enth' "$full.out" || [[ ! -f $full/TALVEK.\$\$\$ ]]; then
        verdict="ended with 255 but not as a copy-back filled in part"
      else
        mkdir "$full.room"
        cp "$full"/* "$full.room/"
        (cd "$full.room" && TALVEK_COM=$program "$root/tests/e2e/dosbox-run.sh" -c ADD </dev/null \
          >>"$full.out") || verdict="the run with room ended with $?"
        cmp -s "$full.room/T.TXT" "$full.edited" || verdict="the run with room did not finish it"
        rm -rf "$full.room"
      fi ;;
    *) verdict="ended with $status" ;;
    esac
    umount "$full"
    if [[ -n $verdict ]]; then
      cat "$full.out" >&2
      echo "TALVEK.COM on a drive of $pages pages $verdict" >&2
      exit 1
    fi
    ((status == 0)) || failed=$((failed + 1))
    echo "a drive of $pages pages: exit code $status"
  done
  rm -f "$full.out" "$full.original" "$full.edited"
  ((failed > 0)) || { echo "no drive was too small for the run" >&2; exit 1; }
else
  echo "nearly full drives: skipped (mounting a tmpfs needs root)"
fi
rmdir "$full"

echo "== the package TALVEK.ZIP, unpacked and its EXAMPLE\\INSTALL.BAT run in DOSBox"
cmake --build "$talvek_dos_build" --target zip >/dev/null
scratch=$(mktemp -d)
package=$scratch/c/TALVEK
mkdir -p "$package" "$scratch/d" "$scratch/home"
(cd "$package" && cmake -E tar xf "$talvek_dos_build/TALVEK.ZIP")
# Every part of every name is 8.3, in upper case: what DOS itself writes.
(cd "$package" && find . -mindepth 1 | sed 's|^\./||') | tr / '\n' |
  grep -vxE '[A-Z0-9_$~!#%&-]{1,8}(\.[A-Z0-9_$~!#%&-]{1,3})?' >&2 &&
  { echo "TALVEK.ZIP: the names above are no DOS names (8.3)" >&2; exit 1; }
(cd "$package" && find . -type f | sed 's|^\./||' | sort) >"$scratch/files"
printf '%s\n' APPINFO/TALVEK.LSM BIN/TALVEK.COM DOC/TALVEK/LICENSE.TXT DOC/TALVEK/TALVEK.TXT \
  EXAMPLE/AUTOEXEC.BAT EXAMPLE/CONFIG.SYS EXAMPLE/INSTALL.BAT EXAMPLE/TALVEK.CFG \
  EXAMPLE/UNINST.BAT EXAMPLE/WERKZEUG.INI | sort >"$scratch/expected-files"
diff "$scratch/expected-files" "$scratch/files" >&2 ||
  { echo "TALVEK.ZIP holds other files than these (diff above)" >&2; exit 1; }
cmp -s "$package/BIN/TALVEK.COM" "$program" ||
  { echo "BIN/TALVEK.COM is not the built one" >&2; exit 1; }
mapfile -t texts < <(grep -v '\.COM$' "$scratch/files")
check_texts "${texts[@]/#/$package/}"
check_texts --width 79 "$package/DOC/TALVEK/TALVEK.TXT"
# The guide in code page 437 (its o-umlaut the byte 94h, the message's), with the DOS program
# named and the note on a run from a floppy (its example's command line).
for text in $'Fehler bei \x94ffnen von' TALVEK.COM 'A:\BIN\TALVEK -cA:\EXAMPLE\TALVEK.CFG ADD'; do
  LC_ALL=C grep -aqF "$text" "$package/DOC/TALVEK/TALVEK.TXT" ||
    { echo "DOC/TALVEK/TALVEK.TXT is not the manual page in CP437: no \"$text\"" >&2; exit 1; }
done
# The description: the fields of an LSM in their order, the version of the CMake project.
sed -n 's/^\([A-Za-z0-9-]*\):.*/\1/p; /^Begin3\r$/p; /^End\r$/p' "$package/APPINFO/TALVEK.LSM" |
  tr -d '\r' | tr '\n' ' ' >"$scratch/fields"
lsm_fields="Begin3 Title Version Entered-date Description Keywords Author Maintained-by Platforms"
[[ $(cat "$scratch/fields") == "$lsm_fields Copying-policy End " ]] ||
  { echo "APPINFO/TALVEK.LSM has the fields $(cat "$scratch/fields")" >&2; exit 1; }
grep -qx "Version: *$talvek_version"$'\r' "$package/APPINFO/TALVEK.LSM" ||
  { echo "APPINFO/TALVEK.LSM does not name version $talvek_version" >&2; exit 1; }

# INSTALL.BAT in copies of EXAMPLE\ with the package's BIN\ on the PATH: twice in OK (the second
# run adds nothing), once in NOFILE, where WERKZEUG.INI is missing, so that the dry run stops it
# before anything is changed, and once in UNDO, followed by UNINST.BAT, which gives every file
# back. Each ERRORLEVEL is written to drive D: by a ladder (as
# tests/e2e/dosbox-run.sh does). DOSBox's shell neither redirects the output of a CALL nor keeps
# the ERRORLEVEL of a COMMAND /C: the outputs come from runs of their own with COMMAND /C, a
# third in OK and one in NOFILE2, a copy of NOFILE.
for folder in OK NOFILE NOFILE2 UNDO; do cp -r "$package/EXAMPLE" "$scratch/c/$folder"; done
rm "$scratch/c/NOFILE/WERKZEUG.INI" "$scratch/c/NOFILE2/WERKZEUG.INI"
{
  printf '@ECHO OFF\r\nPATH Z:\\;C:\\TALVEK\\BIN\r\nC:\r\n'
  for run in OK/1/INSTALL OK/2/INSTALL NOFILE/1/INSTALL UNDO/1/INSTALL UNDO/2/UNINST; do
    folder=${run%%/*} batch=${run##*/} name=${run%/*} name=${name/\//}
    printf 'CD \\%s\r\nCALL %s.BAT D: My_Tools\r\n' "$folder" "$batch"
    for ((code = 255; code > 0; code--)); do
      printf 'IF ERRORLEVEL %d GOTO %s_%d\r\n' $code "$name" $code
    done
    for ((code = 0; code < 256; code++)); do
      printf ':%s_%d\r\nECHO %d >D:\\%s.ERR\r\nGOTO %s_END\r\n' "$name" $code $code "$name" "$name"
    done
    printf ':%s_END\r\n' "$name"
  done
  printf 'CD \\%s\r\nCOMMAND /C INSTALL.BAT D: My_Tools >D:\\%s.OUT\r\n' OK OK3 NOFILE2 NOFILE2
  printf 'EXIT\r\n'
} >"$scratch/d/RUN.BAT"
HOME=$scratch/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  dosbox -noconsole -conf tests/e2e/dosbox.conf -c "mount c \"$scratch/c\"" \
  -c "mount d \"$scratch/d\"" -c 'D:\RUN.BAT' >"$scratch/dosbox.log" 2>&1
# errorlevel run expected: the ERRORLEVEL that the run left.
errorlevel() {
  local code
  code=$(tr -dc 0-9 <"$scratch/d/$1.ERR" 2>/dev/null) || true
  if [[ $code != "$2" ]]; then
    cat "$scratch/dosbox.log" >&2
    echo "INSTALL.BAT ($1) left ERRORLEVEL ${code:-none}, not $2" >&2
    exit 1
  fi
}
errorlevel OK1 0
errorlevel OK2 0
errorlevel NOFILE1 1
errorlevel UNDO1 0
errorlevel UNDO2 0
# output run pattern count: the run's output holds count lines that match the pattern.
output() {
  if [[ $(tr -d '\r' <"$scratch/d/$1.OUT" | grep -acxE "$2") != "$3" ]]; then
    cat "$scratch/d/$1.OUT" >&2
    echo "INSTALL.BAT ($1) showed the output above, not $3 lines of \"$2\"" >&2
    exit 1
  fi
}
output OK3 'INSTALL: done\.' 1
output OK3 'Text schon vorhanden in (AUTOEXEC\.BAT|CONFIG\.SYS|WERKZEUG\.INI)' 6
output NOFILE2 $'Fehler bei \x94ffnen von WERKZEUG\\.INI' 1
output NOFILE2 'INSTALL: Talvek failed \(see above\); ERRORLEVEL is its exit code\.' 1
mkdir "$scratch/expected"
cp "$package/EXAMPLE/"* "$scratch/expected"
expected_samples "$scratch/expected"
cp "$scratch/expected/WERKZEUG.INI" "$scratch/expected/TALVEK.TMP"
diff -r "$scratch/expected" "$scratch/c/OK" >&2 ||
  { echo "INSTALL.BAT left other files than expected in OK (diff above)" >&2; exit 1; }
rm "$scratch/expected/"* && cp "$package/EXAMPLE/"* "$scratch/expected"
rm "$scratch/expected/WERKZEUG.INI"
for folder in NOFILE NOFILE2; do
  diff -r "$scratch/expected" "$scratch/c/$folder" >&2 ||
    { echo "INSTALL.BAT changed files in $folder (diff above)" >&2; exit 1; }
done
rm "$scratch/expected/"* && cp "$package/EXAMPLE/"* "$scratch/expected"
# TALVEK.TMP stays behind, as after every run; the rest is as it was.
[[ -f $scratch/c/UNDO/TALVEK.TMP ]] && rm "$scratch/c/UNDO/TALVEK.TMP"
diff -r "$scratch/expected" "$scratch/c/UNDO" >&2 ||
  { echo "UNINST.BAT did not give back the files as they were before INSTALL.BAT (diff above)" >&2
    exit 1; }
rm -rf "$scratch"
echo "TALVEK.ZIP: its files, names and texts as they must be; INSTALL.BAT edits, adds nothing" \
  "the second time, and stops at a missing file before it changes anything; UNINST.BAT gives" \
  "every file back"

echo "== build the end-to-end suite"
build_main talvek-e2e

echo "== end-to-end suite against TALVEK.COM in DOSBox"
# Each DOSBox takes a processor of its own at full speed: one shard of the suite per processor,
# at most eight.
shards=$((jobs < 8 ? jobs : 8))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
for ((shard = 0; shard < shards; shard++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard \
    "$talvek_build/talvek-e2e" --program="$root/tests/e2e/dosbox-run.sh" --build=dosbox \
    --environment=TALVEK_COM="$program" >"$logs/$shard.log" 2>&1 &
  pids+=($!)
done
failed=0
for ((shard = 0; shard < shards; shard++)); do
  if ! wait "${pids[$shard]}"; then
    cat "$logs/$shard.log"
    failed=1
  fi
done
cat "$logs"/*.log | awk '
  /^\[  PASSED  \] [0-9]+ test/ { passed += $4 }
  /^\[  SKIPPED \] [0-9]+ test/ { skipped += $4 }
  /^\[  FAILED  \] [0-9]+ test/ { failures += $4 }
  END {
    printf "%d passed, %d skipped (each with its reason), %d failed\n", passed, skipped, failures
  }'
exit $failed
