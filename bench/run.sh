#!/usr/bin/env bash
# Benchmark of the program of every system (talvek-dos, ...): wall time, peak resident memory and
# system calls of an edit, side by side with GNU sed -i doing the same insertion and with the floor
# of the 128-byte rule (talvek-floor), printed as one table per run, followed by the targets and
# whether each is met, and the size of the DOS program TALVEK.COM (build-dos/, built when it can
# be; the line is left out when it cannot).
#
#   bench/run.sh [--quick] [--runs N] [--build-dir DIR] [--work-dir DIR]
#
# --quick      small targets (4 KiB, 1 MiB) and one timed run: only checks that everything works.
# --runs N     timed rounds (default 9): every program runs once per round; the table shows medians.
# --build-dir  where the programs are built in Release (default build-bench in the project root).
# --work-dir   where targets are generated and edited (default a fresh directory under $TMPDIR,
#              removed at the end; a given one is kept).
#
# Needs cmake, a C++ compiler, GNU sed, /usr/bin/time and strace (Debian: time strace); system
# calls are counted with perf instead where perf can count them (much faster on large targets).
# The exit code is not 0 only when the benchmark itself breaks (build, a failed run, an edited
# file that is not what it must be); a missed target is reported in the table, not in the exit
# code.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../.ci/lib.sh
source "$(dirname "$0")/../.ci/lib.sh"

root=$talvek_root
quick=0
runs=9
build="$root/build-bench"
work=""
while (($#)); do
  case $1 in
    --quick) quick=1 runs=1 ;;
    --runs) runs=$2 && shift ;;
    --build-dir) build=$2 && shift ;;
    --work-dir) work=$2 && shift ;;
    *) echo "usage: bench/run.sh [--quick] [--runs N] [--build-dir DIR] [--work-dir DIR]" >&2
       exit 2 ;;
  esac
  shift
done
((runs >= 1)) || { echo "run.sh: --runs needs a number of at least 1" >&2; exit 2; }

fail() {
  echo "run.sh: $*" >&2
  exit 1
}
for tool in cmake sed /usr/bin/time awk cmp; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: apt-get install time)"
done
if perf stat -x, -e raw_syscalls:sys_enter -o /dev/null true >/dev/null 2>&1; then
  counter=perf
elif command -v strace >/dev/null; then
  counter=strace
else
  fail "strace is missing (Debian: apt-get install strace)"
fi

# Memory is measured with address-space randomisation off where the host allows it: the pages of
# the shared libraries that a run maps then do not vary from run to run, so the figure is exact.
fixed_layout=()
if setarch -R true 2>/dev/null; then fixed_layout=(setarch -R); fi

echo "building in $build (Release)" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${talvek_programs[@]}" >/dev/null
cmake -S "$root/bench" -B "$build/bench-floor" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/bench-floor" >/dev/null
floor="$build/bench-floor/talvek-floor"
build_dos >/dev/null 2>&1 || echo "TALVEK.COM cannot be built here" >&2

if [[ -z $work ]]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/talvek-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/pristine" "$work/run" "$work/measure"
run="$work/run"

# ---------------------------------------------------------------------------------------------
# Targets: CR LF text of exactly size bytes, lines of 15 to 65 bytes, with the marker line either
# in the middle or as the last line. The expected file is the target with the new line after the
# marker.

# GenerateTarget size marker middle|last newline target expected
GenerateTarget() {
  size=$1 marker=$2 where=$3 add=$4 target=$5 expected=$6 awk '
    function emit(text) {
      printf "%s\r\n", text > target
      printf "%s\r\n", text > expected
      n += length(text) + 2
    }
    function mark() {
      emit(marker)
      printf "%s\r\n", add > expected
      placed = 1
    }
    BEGIN {
      size = ENVIRON["size"]; marker = ENVIRON["marker"]; where = ENVIRON["where"]
      add = ENVIRON["add"]; target = ENVIRON["target"]; expected = ENVIRON["expected"]
      srand(6)
      body = "C:\\TOOLS\\BIN;C:\\DOS;C:\\WINDOWS;D:\\UTIL;E:\\PROGRAMME\\WERKZEUG\\BIN;F:\\X"
      tail = where == "last" ? length(marker) + 2 : 0
      while (size - n - tail > 80) {
        if (where == "middle" && !placed && n >= size / 2) mark()
        emit(sprintf("SET V%07d=%s", ++k, substr(body, 1, int(rand() * 51))))
      }
      filler = sprintf("SET V%07d=", ++k)
      while (length(filler) < size - n - tail - 2) filler = filler "X"
      emit(filler)
      if (!placed) mark()
      if (n != size) { print "generated " n " bytes instead of " size > "/dev/stderr"; exit 1 }
    }'
}

readonly kLine='SET TOOLS=C:\TOOLS'
readonly kLineSed='SET TOOLS=C:\\TOOLS'

# ---------------------------------------------------------------------------------------------
# Subjects: a subject is one of the programs (talvek-dos, ...), run as "program ADD", or a function
# Subject...; either does one whole run through RunCommand, which the measuring passes wrap; every
# run happens in $run. A Prepare function puts the files in place before each run, a Check function
# tells whether the run edited them as it must.

mode=plain
count=0
RunCommand() {
  case $mode in
    plain) "$@" >/dev/null ;;
    memory) ((++count)); "${fixed_layout[@]}" /usr/bin/time -f %M -o "$work/measure/$count" \
              "$@" >/dev/null ;;
    calls)
      ((++count))
      if [[ $counter == perf ]]; then
        perf stat -x, -e raw_syscalls:sys_enter -o "$work/measure/$count" "$@" >/dev/null
      else
        strace -f -c -o "$work/measure/$count" "$@" >/dev/null
      fi ;;
  esac
}

# One target, t.txt, restored from the pristine copy of the current case; no temporary file.
PrepareSingle() {
  rm -f "$run"/*
  cp "$work/pristine/$case_file" "$run/t.txt"
  printf 'CONST DIR C:\\TOOLS\r\nFILE t.txt %s SET TOOLS=[DIR]\r\n' "$case_pattern" \
    >"$run/Talvek.CFG"
}
CheckSingle() { cmp -s "$run/t.txt" "$work/pristine/$case_file.expected"; }

# Run subject: one whole run of the subject.
Run() {
  if [[ $1 == Subject* ]]; then "$1"; else RunCommand "$build/$1" ADD; fi
}

SubjectFloor() { RunCommand "$floor" t.txt Talvek.TMP "$kLine"; }
SubjectSed() { RunCommand sed -i "$case_sed" t.txt; }

# The typical installation run: five targets of 4 KiB, one configuration with five FILE lines,
# each inserting after a line in the middle of its target; against five sed -i runs.
readonly kTypicalCount=5
PrepareTypical() {
  rm -f "$run"/*
  printf 'CONST DIR C:\\TOOLS\r\n' >"$run/Talvek.CFG"
  local i
  for ((i = 1; i <= kTypicalCount; ++i)); do
    cp "$work/pristine/typical$i" "$run/typical$i.txt"
    printf 'FILE typical%d.txt SECTION=TOOLS%d SET TOOLS%d=[DIR]\r\n' "$i" "$i" "$i" \
      >>"$run/Talvek.CFG"
  done
}
CheckTypical() {
  local i
  for ((i = 1; i <= kTypicalCount; ++i)); do
    cmp -s "$run/typical$i.txt" "$work/pristine/typical$i.expected" || return 1
  done
}
SubjectSedTypical() {
  local i
  for ((i = 1; i <= kTypicalCount; ++i)); do
    RunCommand sed -i "0,/^SECTION=TOOLS$i\r\$/s//&\nSET TOOLS$i=C:\\\\TOOLS\r/" "typical$i.txt"
  done
}

# ---------------------------------------------------------------------------------------------
# Measuring. Results go into the associative arrays below, keyed by "case|subject".

declare -A wall cpu wallRatio cpuRatio memory calls
# The quotient of two numbers, 0 when the second is 0.
Quotient() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }
Median() {
  sort -n | awk '{ v[NR] = $1 }
    END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# MeasureCase key prepare check reference subject...: checks every subject's result once, then
# measures memory and system calls once each, then times runs rounds. In a round every subject
# runs once, in an order that turns from round to round, and each time is also taken as a ratio
# to the reference's time of the same round: the ratio columns are the medians of these ratios,
# which a passing load on the machine (it slows one round as a whole) moves far less than the
# times themselves. Wall time comes from the shell's clock (read without starting a process),
# processor time (user and system, of every process of the run) from the shell's time keyword.
# Each timed run starts after sync, so that no write-back of an earlier run's files falls into
# it.
MeasureCase() {
  local key=$1 prepare=$2 check=$3 reference=$4 subject
  shift 4
  local subjects=("$@")
  for subject in "${subjects[@]}"; do
    $prepare
    mode=plain
    Run "$subject" || fail "$key: $subject failed"
    $check || fail "$key: $subject did not produce the expected file"

    $prepare
    rm -f "$work/measure"/*
    mode=memory
    Run "$subject" || fail "$key: $subject failed when measuring memory"
    memory[$key|$subject]=$(cat "$work/measure"/* | sort -n | tail -1)

    $prepare
    rm -f "$work/measure"/*
    mode=calls
    Run "$subject" || fail "$key: $subject failed when counting system calls"
    # perf: "count,,raw_syscalls:sys_enter,..."; strace -c: "100.00 seconds usecs calls ... total"
    calls[$key|$subject]=$(awk -F'[, ]+' '
      /raw_syscalls:sys_enter/ { sum += $1 } $NF == "total" { sum += $4 } END { print sum }' \
      "$work/measure"/*)
  done
  mode=plain
  local round turn start end TIMEFORMAT='%3U %3S'
  local -A times=() processor=() roundTime=() roundProcessor=() wallRatios=() cpuRatios=()
  for ((round = 0; round < runs; ++round)); do
    for ((turn = 0; turn < ${#subjects[@]}; ++turn)); do
      subject=${subjects[(round + turn) % ${#subjects[@]}]}
      $prepare
      sync
      start=${EPOCHREALTIME/./}
      { time Run "$subject" 2>/dev/null; } 2>"$work/measure/time" || fail "$key: $subject failed"
      end=${EPOCHREALTIME/./}
      roundTime[$subject]=$((end - start))
      roundProcessor[$subject]=$(awk '{ print ($1 + $2) * 1000000 }' "$work/measure/time")
    done
    for subject in "${subjects[@]}"; do
      times[$subject]+="${roundTime[$subject]} "
      processor[$subject]+="${roundProcessor[$subject]} "
      wallRatios[$subject]+="$(Quotient "${roundTime[$subject]}" "${roundTime[$reference]}") "
      cpuRatios[$subject]+="$(Quotient "${roundProcessor[$subject]}" \
        "${roundProcessor[$reference]}") "
    done
  done
  for subject in "${subjects[@]}"; do
    wall[$key|$subject]=$(printf '%s\n' ${times[$subject]} | Median)
    cpu[$key|$subject]=$(printf '%s\n' ${processor[$subject]} | Median)
    wallRatio[$key|$subject]=$(printf '%s\n' ${wallRatios[$subject]} | Median)
    cpuRatio[$key|$subject]=$(printf '%s\n' ${cpuRatios[$subject]} | Median)
  done
}

# ---------------------------------------------------------------------------------------------
# The cases.

if ((quick)); then
  sizes=(4096 1048576)
else
  sizes=(4096 1048576 67108864)
fi
SizeName() {
  if (($1 >= 1048576)); then echo "$(($1 / 1048576)) MiB"; else echo "$(($1 / 1024)) KiB"; fi
}

cd "$run"
echo "generating targets in $work" >&2
for size in "${sizes[@]}"; do
  GenerateTarget "$size" LASTLINE=END last "$kLine" "$work/pristine/t$size" \
    "$work/pristine/t$size.expected"
done
for ((i = 1; i <= kTypicalCount; ++i)); do
  GenerateTarget 4096 "SECTION=TOOLS$i" middle "SET TOOLS$i=C:\\TOOLS" \
    "$work/pristine/typical$i" "$work/pristine/typical$i.expected"
done

single_subjects=("${talvek_programs[@]}" SubjectSed SubjectFloor)
patterns=(last end)
for size in "${sizes[@]}"; do
  for pattern in "${patterns[@]}"; do
    echo "measuring $(SizeName "$size"), pattern $pattern" >&2
    case_file="t$size"
    if [[ $pattern == last ]]; then
      case_pattern='LASTLINE=END'
      case_sed="0,/^LASTLINE=END\r\$/s//&\n$kLineSed\r/"
    else
      case_pattern='\E'
      case_sed="\$s/\$/\n$kLineSed\r/"
    fi
    MeasureCase "$size $pattern" PrepareSingle CheckSingle SubjectFloor "${single_subjects[@]}"
  done
done
echo "measuring the typical installation run" >&2
MeasureCase typical PrepareTypical CheckTypical SubjectSedTypical \
  "${talvek_programs[@]}" SubjectSedTypical

# ---------------------------------------------------------------------------------------------
# The table.

# A program's label is its name.
declare -A label=([SubjectSed]="sed -i" [SubjectFloor]="floor (128/2048)"
                  [SubjectSedTypical]="sed -i, 5 runs")
Ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
WholeMs() { awk -v us="$1" 'BEGIN { printf "%.0f", us / 1000 }'; }
Fixed2() { awk -v x="$1" 'BEGIN { printf "%.2f", x }'; }
PerMiB() { awk -v c="$1" -v s="$2" 'BEGIN { printf "%.0f", c * 1048576 / s }'; }
Signed() { if (($1 >= 0)); then echo "+$1"; else echo "$1"; fi; }
CaseName() {
  echo "$(SizeName "${1% *}"), $([[ ${1#* } == last ]] && echo "last line" || echo "end marker")"
}

# Row name bytes key subject reference: one line of the table.
Row() {
  local k="$3|$4" ref="$3|$5"
  echo "| $1 | ${label[$4]:-$4} | $(Ms "${wall[$k]}") | $(Fixed2 "${wallRatio[$k]}") |" \
    "$(WholeMs "${cpu[$k]}") | $(Fixed2 "${cpuRatio[$k]}") |" \
    "${memory[$k]} | ${calls[$k]} | $(PerMiB "${calls[$k]}" "$2") |" \
    "$(Signed $((${calls[$k]} - ${calls[$ref]}))) |"
}

model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
system=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME" || uname -s)
filesystem=$(findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work" 2>/dev/null ||
  echo unknown)
echo
echo "Machine: ${model:-unknown CPU}, $(nproc) CPUs, $system, Linux $(uname -r);"
echo "$(c++ --version | head -1), Release build; targets on $filesystem;" \
  "$runs timed round(s), medians."
echo
echo "| case | program | wall ms | x ref | CPU ms | x ref | peak RSS KiB | syscalls |" \
  "syscalls/MiB | calls - ref |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for size in "${sizes[@]}"; do
  for pattern in "${patterns[@]}"; do
    for subject in "${single_subjects[@]}"; do
      Row "$(CaseName "$size $pattern")" "$size" "$size $pattern" "$subject" SubjectFloor
    done
  done
done
for subject in "${talvek_programs[@]}" SubjectSedTypical; do
  Row "5 targets of 4 KiB" $((kTypicalCount * 4096)) typical "$subject" SubjectSedTypical
done
echo
layout="off"
((${#fixed_layout[@]})) || layout="on (setarch -R refused), so it varies from run to run"
echo "ref: the floor for one edit, the five sed -i runs for the 5 targets. x ref: the median over"
echo "the rounds of the time divided by the reference's time in the same round. CPU: user and"
echo "system time of the run's processes, in whole ms. calls - ref: system calls beyond the"
echo "reference's, counted with $counter. Peak RSS measured with address-space randomisation"
echo "$layout."

# ---------------------------------------------------------------------------------------------
# The targets, each a ratio of this run.

small=${sizes[0]}
large=${sizes[-1]}
Verdict() { if awk -v ok="$1" 'BEGIN { exit !ok }'; then echo met; else echo MISSED; fi; }
echo
echo "Targets ($(SizeName "$large") against $(SizeName "$small")):"
echo
for subject in "${talvek_programs[@]}"; do
  program=$subject
  growth=$((${memory["$large last|$subject"]} - ${memory["$small last|$subject"]}))
  echo "- $program, memory: peak RSS at $(SizeName "$large") $(Signed "$growth") KiB over" \
    "$(SizeName "$small") (at most +64): $(Verdict $((growth <= 64)))"
  for pattern in "${patterns[@]}"; do
    time=${wall["$large $pattern|$subject"]}
    ratio=$(Fixed2 "${wallRatio["$large $pattern|$subject"]}")
    processor=$(Fixed2 "${cpuRatio["$large $pattern|$subject"]}")
    echo "- $program, time, $(CaseName "$large $pattern"): $(Ms "$time") ms = $ratio x floor" \
      "(at most 1.15; CPU $processor x floor):" \
      "$(Verdict "$(awk -v r="$ratio" 'BEGIN { print r <= 1.15 }')")"
  done
  # No call per line: what a program makes beyond the floor is the same at every size.
  extra_small=$((${calls["$small last|$subject"]} - ${calls["$small last|SubjectFloor"]}))
  extra_large=$((${calls["$large last|$subject"]} - ${calls["$large last|SubjectFloor"]}))
  echo "- $program, system calls: floor $(Signed "$extra_large") at $(SizeName "$large")," \
    "floor $(Signed "$extra_small") at $(SizeName "$small") (the same constant, within 4):" \
    "$(Verdict $((extra_large - extra_small <= 4)))"
  time=${wall["typical|$subject"]}
  ratio=$(Fixed2 "${wallRatio["typical|$subject"]}")
  echo "- $program, typical run: $(Ms "$time") ms = $ratio x the 5 sed -i runs (at most 0.5):" \
    "$(Verdict "$(awk -v r="$ratio" 'BEGIN { print r <= 0.5 }')")"
done
com=$talvek_dos_build/TALVEK.COM
if [[ -f $com ]]; then
  com_size=$(stat -c %s "$com")
  echo "- TALVEK.COM, size: $com_size bytes (at most 32768): $(Verdict $((com_size <= 32768)))"
fi
