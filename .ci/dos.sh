#!/usr/bin/env bash
# The DOS program: installs DOSBox, builds TALVEK.COM with the README's command (build-dos/; the
# build fails beyond 32 KiB), runs VECTORS.COM in DOSBox, and runs the end-to-end suite
# (talvek-e2e of the README's build, build/, built if missing) against TALVEK.COM in DOSBox,
# several DOSBoxes at once. Fails on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make libgtest-dev dosbox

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
