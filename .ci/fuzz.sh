#!/usr/bin/env bash
# Fuzzing: builds the fuzz targets of fuzz/ (clang++ with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs every target for FUZZ_SECONDS seconds (30 by
# default), all at the same time, each from its seed corpus in fuzz/corpus/<target>/. Fails on any
# finding; the input that found it is kept in build-fuzz/findings/<target>/.
# The longer run, after a change to the code that reads what a user hands the programs (the
# configuration, the parameters, templates, patterns, a target's lines):
#   FUZZ_SECONDS=600 bash .ci/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh
root=$talvek_root

need_packages cmake make clang libclang-rt-dev

seconds=${FUZZ_SECONDS:-30}

echo "== build the fuzz targets"
cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j"$(nproc)"
# Every target that fuzz/CMakeLists.txt defines, one a line.
mapfile -t targets <build-fuzz/targets.txt

echo "== run each fuzz target for ${seconds} seconds"
mkdir -p build-fuzz/logs
pids=()
for target in "${targets[@]}"; do
  # New inputs go to build-fuzz/corpus/<target>/; the seeds in the repository stay as they are.
  # The paths are absolute: each target works in a directory of its own.
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  "$root/build-fuzz/$target" -max_total_time="$seconds" -timeout=10 -detect_leaks=0 \
    -print_final_stats=1 -artifact_prefix="$root/build-fuzz/findings/$target/" \
    "$root/build-fuzz/corpus/$target" "$root/fuzz/corpus/$target" \
    >"build-fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/$target.log" |
      grep -o '[0-9]*$' || true)
    echo "$target: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    echo "$target: FINDING (log build-fuzz/logs/$target.log, input in build-fuzz/findings/$target/)"
    tail -n 40 "build-fuzz/logs/$target.log"
    failed=1
  fi
done
exit "$failed"
