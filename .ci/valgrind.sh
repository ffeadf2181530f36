#!/usr/bin/env bash
# Memcheck: runs the unit-test program of every build and the end-to-end suite of every program
# of the README's build (build/, without sanitizers; built if missing) under valgrind's memcheck;
# fails on any error it reports. The programs never release their tables (the process end frees
# everything), so leaks are not looked for. Runs of the end-to-end suite go through a wrapper that
# starts the program under memcheck with its reports in build/memcheck/, so that its own output
# stays the program's; a case that needs an address-space limit is skipped, as for a sanitized
# build. The wrappers and each run's output are in build/memcheck/ as well.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make libgtest-dev valgrind

build=$talvek_build
reports=$build/memcheck
memcheck=(valgrind -q --tool=memcheck --error-exitcode=99 --leak-check=no --track-origins=yes)

echo "== build"
build_main all
if grep -q '^TALVEK_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "valgrind: $build is built with the sanitizers, which memcheck cannot run" >&2
  exit 1
fi
rm -rf "$reports"
mkdir -p "$reports"

# The OS/2 build's tests of processor exceptions make faults on purpose (a write through null, a
# stack that cannot grow, a write that the handler allows and resumes). Memcheck counts each as an
# error even when the program's handler takes it, and cannot resume the write: they are left out.
# So is the test of memory under an address-space limit: memcheck maps the program's memory in room
# of its own, which the limit may or may not reach, as for a sanitized build.
# Memcheck hands a signal that the process raises on itself to its handler at a moment of its own,
# not before raise returns: the test of a break held and then let through is left out too.
declare -A unitFilter=([os2]='-Exceptions.*:MoreMemory.NoneLeft:Break.HeldActsWhenBreaksAreLetThrough')
# Memcheck's own start takes the lowest free descriptors, so that a program started with standard
# output closed finds it open: those cases are left out. So are the many runs of megabytes that
# are killed, sent breaks or run at once: they ask nothing of memory that the edit cases do not.
e2eFilter='-*standard_output_closed*:KilledRuns.*:Breaks.*:RunsAtOnce.*'

# The runs go side by side, two per system, each with its own log.
names=()
pids=()
outputs=()
for sys in "${talvek_systems[@]}"; do
  names+=("unit tests of the $sys build")
  outputs+=("$reports/unit-$sys.out")
  "${memcheck[@]}" --trace-children=yes --log-file="$reports/unit-$sys.%p.log" \
    "$build/talvek-$sys-tests" --gtest_brief=1 --gtest_filter="${unitFilter[$sys]:-*}" \
    >"${outputs[-1]}" 2>&1 &
  pids+=($!)

  wrapper=$reports/talvek-$sys-memcheck
  printf '#!/bin/sh\nexec %s --log-file=%s/e2e-%s.%%p.log %s "$@"\n' \
    "${memcheck[*]}" "$reports" "$sys" "$build/talvek-$sys" >"$wrapper"
  chmod +x "$wrapper"
  names+=("end-to-end suite of the $sys build")
  outputs+=("$reports/e2e-$sys.out")
  "$build/talvek-e2e" --program="$wrapper" --build="$sys" --sanitized --gtest_brief=1 \
    --gtest_filter="$e2eFilter" >"${outputs[-1]}" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "== ${names[$i]} under memcheck: exit code $status"
  cat "${outputs[$i]}"
  ((status == 0)) || failed=1
done

# Every error memcheck reported, whatever the exit code of the run it came from (a run ended by a
# signal, for one). Its other notes (a stack that cannot grow, say) are shown but are no error.
for report in "$reports"/*.log; do
  if [ -s "$report" ]; then
    echo "== memcheck report $report"
    cat "$report"
    if grep -qE '^==[0-9]+== +(Invalid|Conditional jump|Use of uninitialised|Syscall param|Mismatched|Source and destination|Argument|Jump to)' "$report"; then
      failed=1
    fi
  fi
done
if ((failed)); then
  echo "memcheck: errors or failed tests (reports in $reports)"
else
  echo "memcheck: no error"
fi
exit "$failed"
