#!/usr/bin/env bash
# Growth of a run with the size of its configuration: wall time and peak resident memory of both
# programs reading configurations of n CONST lines (CONST N<i> value<i>, 25 bytes a line at
# 200,000), from 10 to 200,000 entries in the OS/2 build and to 16380 (its table's limit) in the
# DOS build, with the exponent k of time ~ n^k and memory ~ n^k fitted by least squares on log-log
# scales. Time and memory above what a run of 10 entries takes are fitted, over the points from
# 1000 entries up, so that the start of the process does not hide the growth: k near 1 is linear
# growth, near 2 quadratic.
#
#   bench/growth.sh [--runs N] [--build-dir DIR]
#
# --runs N     runs per point (default 5); each figure is the median.
# --build-dir  where the programs are built in Release (default build-bench in the project root).
#
# Needs cmake, a C++ compiler, awk and /usr/bin/time (Debian: time). The exit code is not 0 when a
# run does not end with 0 and the banner, or, in the DOS build, when 16381 entries do not end with
# run-time error 214.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
build="$root/build-bench"
while (($#)); do
  case $1 in
    --runs) runs=$2 && shift ;;
    --build-dir) build=$2 && shift ;;
    *) echo "usage: bench/growth.sh [--runs N] [--build-dir DIR]" >&2 && exit 2 ;;
  esac
  shift
done
((runs >= 1)) || { echo "growth.sh: --runs needs a number of at least 1" >&2; exit 2; }
fail() {
  echo "growth.sh: $*" >&2
  exit 1
}
for tool in cmake awk /usr/bin/time; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: apt-get install time)"
done
fixed_layout=()
if setarch -R true 2>/dev/null; then fixed_layout=(setarch -R); fi

echo "building in $build (Release)" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvek-dos talvek-os2 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/talvek-growth.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Configuration "Talvek.CFG" of n CONST lines.
configure() {
  awk -v n="$1" 'BEGIN { for (i = 0; i < n; ++i) printf "CONST N%d value%d\r\n", i, i }' \
    >Talvek.CFG
}

# "milliseconds kibibytes" of one run of the program on the configuration; checks its end.
measure() {
  local program=$1 start end
  start=${EPOCHREALTIME/./}
  "${fixed_layout[@]}" /usr/bin/time -f %M -o rss "$program" ADD >out 2>err ||
    fail "$program with $(wc -l <Talvek.CFG) entries ended with $?"
  end=${EPOCHREALTIME/./}
  grep -q "Talvek - Kelvarin" out || fail "$program wrote no banner"
  echo "$(((end - start) / 1000)).$(((end - start) % 1000 / 100)) $(tail -n 1 rss)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One curve: "n milliseconds kibibytes" per line for the program over the counts.
curve() {
  local program=$1 n
  shift
  for n in "$@"; do
    configure "$n"
    local times=() memories=() i figures
    for ((i = 0; i < runs; ++i)); do
      figures=$(measure "$program")
      times+=("${figures% *}")
      memories+=("${figures#* }")
    done
    echo "$n $(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${memories[@]}" | median)"
  done
}

# The exponent k of y ~ n^k over the points from 1000 entries up, y above its value at the first
# point; column 2 is time, column 3 memory.
exponent() {
  awk -v column="$1" '
    NR == 1 { base = $column; next }
    $1 >= 1000 && $column > base {
      x = log($1); y = log($column - base); ++m; sx += x; sy += y; sxx += x * x; sxy += x * y
    }
    END { if (m < 2) print "-"; else printf "%.2f", (m * sxy - sx * sy) / (m * sxx - sx * sx) }'
}

report() {
  local name=$1 points=$2
  echo "$name"
  printf '%10s %12s %14s\n' entries "time (ms)" "peak RSS (KiB)"
  awk '{ printf "%10d %12s %14s\n", $1, $2, $3 }' <<<"$points"
  echo "fitted exponent (from 1000 entries, above the 10-entry run): time $(exponent 2 <<<"$points"), memory $(exponent 3 <<<"$points")"
  echo
}

os2_points=$(curve "$build/talvek-os2" 10 100 1000 3000 10000 30000 100000 200000)
dos_points=$(curve "$build/talvek-dos" 10 100 1000 2000 4000 8000 16380)

# The DOS build's limit stays where it was: one entry more is run-time error 214.
configure 16381
if "$build/talvek-dos" ADD >out 2>&1; then fail "talvek-dos took 16381 entries"; fi
grep -q "Runtime error 214" out || fail "talvek-dos with 16381 entries: $(tail -n 1 out)"

echo "$runs run(s) per point, medians; $(uname -srm)"
echo
report "talvek-os2" "$os2_points"
report "talvek-dos (16381 entries: run-time error 214)" "$dos_points"
