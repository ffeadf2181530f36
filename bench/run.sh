#!/usr/bin/env bash
# Benchmark of the program of every system (talvek-dos, ...), printed as tables, then the bars and
# whether each is met, and the size of the DOS program TALVEK.COM (build-dos/, built when it can
# be; the line is left out when it cannot):
#
# - instructions (callgrind) of whole runs on 4 MiB targets, per byte of the target, and of the
#   layers' read and write paths per call (in a build without link-time optimization, in
#   build-bench/separate, where they are not made part of the stream's code);
# - wall time, processor time, peak resident memory and system calls of an edit of 4 KiB to
#   256 MiB, side by side with GNU sed -i doing the same insertion and with the floor of the
#   128-byte rule (talvek-floor), in interleaved rounds;
# - the fixed cost of a target: system calls and time per target of one run over many 4 KiB
#   targets, against one sed -i run over the same files;
# - the typical installation run (5 targets of 4 KiB) against five sed -i runs.
#
#   bench/run.sh [--quick | --instructions] [--runs N] [--build-dir DIR] [--work-dir DIR]
#
# --quick      what does not vary from run to run, for CI: the edited bytes and the system calls
#              (4 KiB and 1 MiB targets, 50 targets for the fixed cost), no instruction counts,
#              one timed round whose times are not judged.
# --instructions  only the instruction counts (about a minute).
# --runs N     timed rounds (default 15): every subject runs once per round; the tables show the
#              medians of the per-round times and ratios, and the spread of the ratios.
# --build-dir  where the programs are built in Release (default build-bench in the project root).
# --work-dir   where targets are generated and edited (default a fresh directory in the build
#              directory, so on the project's file system, removed at the end; a given one is kept).
#
# Needs cmake, a C++ compiler, GNU sed, /usr/bin/time, strace (Debian: time strace) and, but in the
# quick mode, valgrind. System calls are counted with perf where perf can count them (much faster on
# large targets), otherwise with strace; the breakdown of the calls per target always with strace.
# To keep other work on the machine out of the times, pin the whole run: taskset -c 4-7 bench/run.sh.
#
# The exit code is not 0 when the benchmark itself breaks (build, a failed run, an edited file that
# is not what it must be) or when a count that does not vary misses its bar (system calls per
# target, system calls that grow with the target); a missed time or instruction bar is reported in
# the output, not in the exit code.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../.ci/lib.sh
source "$(dirname "$0")/../.ci/lib.sh"

root=$talvek_root
quick=0
count_instructions=1
measure_runs=1
runs=15
build="$root/build-bench"
work=""
while (($#)); do
  case $1 in
    --quick) quick=1 runs=1 count_instructions=0 ;;
    --instructions) measure_runs=0 ;;
    --runs) runs=$2 && shift ;;
    --build-dir) build=$2 && shift ;;
    --work-dir) work=$2 && shift ;;
    *) echo "usage: bench/run.sh [--quick | --instructions] [--runs N] [--build-dir DIR]" \
         "[--work-dir DIR]" >&2
       exit 2 ;;
  esac
  shift
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --runs needs a number of at least 1" >&2; exit 2; }

fail() {
  echo "run.sh: $*" >&2
  exit 1
}
for tool in cmake sed /usr/bin/time awk cmp strace; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian: apt-get install time strace)"
done
((!count_instructions)) || command -v valgrind >/dev/null || fail "valgrind is missing (Debian: valgrind)"
if perf stat -x, -e raw_syscalls:sys_enter -o /dev/null true >/dev/null 2>&1; then
  counter=perf
else
  counter=strace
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
# The layers' read and write paths are counted where they are functions of their own: in a build
# without link-time optimization, which otherwise makes them part of the stream's code.
separate="$build/separate"
if ((count_instructions)); then
  cmake -S "$root" -B "$separate" -DCMAKE_BUILD_TYPE=Release -DTALVEK_LTO=OFF >/dev/null
  cmake --build "$separate" -j"$(nproc)" --target "${talvek_programs[@]}" >/dev/null
fi
programs="$build"  # where Run finds the programs
build_dos >/dev/null 2>&1 || echo "TALVEK.COM cannot be built here" >&2

if [[ -z $work ]]; then
  work=$(mktemp -d "$build/bench-work.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/pristine" "$work/run" "$work/measure"
run="$work/run"

# ---------------------------------------------------------------------------------------------
# Targets: CR LF text of exactly size bytes, lines of 15 to 65 bytes, with the marker line after
# the tenth line (start), in the middle or as the last line. The expected file is the target with
# the new line after the marker.

# GenerateTarget size marker start|middle|last newline target expected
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
        if (!placed && (where == "middle" && n >= size / 2 || where == "start" && k == 10)) mark()
        emit(sprintf("SET V%07d=%s", ++k, substr(body, 1, int(rand() * 51))))
      }
      filler = sprintf("SET V%07d=", ++k)
      while (length(filler) < size - n - tail - 2) filler = filler "X"
      emit(filler)
      if (!placed) mark()
      if (n != size) { print "generated " n " bytes instead of " size > "/dev/stderr"; exit 1 }
    }'
}

# GenerateLongLine size newline target expected: one line of size bytes with its CR LF; the new
# line follows it.
GenerateLongLine() {
  { head -c $(($1 - 2)) /dev/zero | tr '\0' 'L'; printf '\r\n'; } >"$3"
  { cat "$3"; printf '%s\r\n' "$2"; } >"$4"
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
    breakdown) ((++count)); strace -f -c -o "$work/measure/$count" "$@" >/dev/null ;;
    instructions)
      ((++count))
      valgrind --tool=callgrind --callgrind-out-file="$work/measure/$count" \
        --compress-strings=no --compress-pos=no "$@" >/dev/null 2>"$work/measure/valgrind.log" ;;
  esac
}

# Run subject: one whole run of the subject.
Run() {
  if [[ $1 == Subject* ]]; then "$1"; else RunCommand "$programs/$1" ADD; fi
}

# Measure subject mode: one run in that mode; the files it writes are in $work/measure.
Measure() {
  rm -f "$work/measure"/*
  mode=$2
  Run "$1"
  local status=$?
  mode=plain
  return $status
}

# The system calls that the last Measure counted: perf's "count,,raw_syscalls:sys_enter,..." or
# the "total" line of strace -c.
CountedCalls() {
  awk -F'[, ]+' '/raw_syscalls:sys_enter/ { sum += $1 } $NF == "total" { sum += $4 }
    END { print sum + 0 }' "$work/measure"/*
}

# The last breakdown as "name count" lines, one per kind of call (strace -c).
CountedKinds() {
  awk '$1 ~ /^[0-9.]+$/ && $NF != "total" { n[$NF] += $4 } END { for (k in n) print k, n[k] }' \
    "$work/measure"/*
}

# One target, t.txt, restored from the pristine copy of the current case; no temporary file.
PrepareSingle() {
  rm -f "$run"/*
  cp "$work/pristine/$case_file" "$run/t.txt"
  printf 'CONST DIR C:\\TOOLS\r\nFILE t.txt %s SET TOOLS=[DIR]\r\n' "$case_pattern" \
    >"$run/Talvek.CFG"
}
CheckSingle() { cmp -s "$run/t.txt" "$work/pristine/$case_file.expected"; }

SubjectFloor() { RunCommand "$floor" t.txt Talvek.TMP "$kLine"; }
# The floor without its syncs: what the syncs cost shows against SubjectFloor.
SubjectFloorNoSync() { RunCommand "$floor" t.txt Talvek.TMP "$kLine" nosync; }
SubjectSed() { RunCommand sed -i "$case_sed" t.txt; }

# The typical installation run: five targets of 4 KiB, one configuration with five FILE lines,
# each inserting after a line in the middle of its target; against five sed -i runs each followed
# by a sync of its file, which leaves each edit on the disk as the programs do, and against five
# plain sed -i runs.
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
SubjectSedSyncTypical() {
  local i
  for ((i = 1; i <= kTypicalCount; ++i)); do
    RunCommand sed -i "0,/^SECTION=TOOLS$i\r\$/s//&\nSET TOOLS$i=C:\\\\TOOLS\r/" "typical$i.txt"
    RunCommand sync "typical$i.txt"
  done
}

# The fixed cost of a target: many targets of 4 KiB (the same text, the marker in the middle), one
# FILE line each, in one run; sed -i edits the same files in one run as the reference.
PrepareMany() {
  rm -f "$run"/*
  local i source="$work/pristine/many$many"
  if [[ ! -d $source ]]; then
    mkdir "$source"
    for ((i = 1; i <= many; ++i)); do cp "$work/pristine/fixed" "$source/$(printf 'f%05d.txt' "$i")"; done
  fi
  cp "$source"/* "$run/"
  {
    printf 'CONST DIR C:\\TOOLS\r\n'
    for ((i = 1; i <= many; ++i)); do printf 'FILE f%05d.txt SECTION=FIXED SET TOOLS=[DIR]\r\n' "$i"; done
  } >"$run/Talvek.CFG"
}
CheckMany() {
  local i
  for ((i = 1; i <= many; ++i)); do
    cmp -s "$run/$(printf 'f%05d.txt' "$i")" "$work/pristine/fixed.expected" || return 1
  done
}
SubjectSedMany() { RunCommand sed -i "0,/^SECTION=FIXED\r\$/s//&\n$kLineSed\r/" f*.txt; }
# CountMany subject: the calls of a run over $many targets by kind ("name count"), with strace.
CountMany() {
  PrepareMany
  Measure "$1" breakdown || fail "fixed cost: $1 failed"
  CheckMany || fail "fixed cost: $1 did not produce the expected files"
  CountedKinds
}

# ---------------------------------------------------------------------------------------------
# Measuring. Results go into the associative arrays below, keyed by "case|subject".

declare -A wall cpu wallRatio cpuRatio ratioLow ratioHigh memory calls
# The quotient of two numbers, 0 when the second is 0.
Quotient() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }
Median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
Lowest() { sort -g | head -1; }
Highest() { sort -g | tail -1; }
# Figures as the tables show them.
Ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
WholeMs() { awk -v us="$1" 'BEGIN { printf "%.0f", us / 1000 }'; }
Fixed2() { awk -v x="$1" 'BEGIN { printf "%.2f", x }'; }
Fixed1() { awk -v x="$1" 'BEGIN { printf "%.1f", x }'; }
PerMiB() { awk -v c="$1" -v s="$2" 'BEGIN { printf "%.0f", c * 1048576 / s }'; }
Signed() { if (($1 >= 0)); then echo "+$1"; else echo "$1"; fi; }

# MeasureCase key prepare check reference subject...: checks every subject's result once, then
# measures memory and system calls once each, then times runs rounds. In a round every subject
# runs once, in an order that turns from round to round, and each time is also taken as a ratio
# to the reference's time of the same round: the ratio columns are the medians of these ratios,
# which a passing load on the machine (it slows one round as a whole) moves far less than the
# times themselves; their lowest and highest are the spread. Wall time comes from the shell's
# clock (read without starting a process), processor time (user and system, of every process of
# the run) from the shell's time keyword. Each timed run starts after sync, so that no write-back
# of an earlier run's files falls into it.
MeasureCase() {
  local key=$1 prepare=$2 check=$3 reference=$4 subject
  shift 4
  local subjects=("$@")
  for subject in "${subjects[@]}"; do
    $prepare
    Run "$subject" || fail "$key: $subject failed"
    $check || fail "$key: $subject did not produce the expected file"

    $prepare
    Measure "$subject" memory || fail "$key: $subject failed when measuring memory"
    memory[$key|$subject]=$(cat "$work/measure"/* | sort -n | tail -1)

    $prepare
    Measure "$subject" calls || fail "$key: $subject failed when counting system calls"
    calls[$key|$subject]=$(CountedCalls)
  done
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
    # shellcheck disable=SC2086 # the lists are words
    {
      wall[$key|$subject]=$(printf '%s\n' ${times[$subject]} | Median)
      cpu[$key|$subject]=$(printf '%s\n' ${processor[$subject]} | Median)
      wallRatio[$key|$subject]=$(printf '%s\n' ${wallRatios[$subject]} | Median)
      ratioLow[$key|$subject]=$(printf '%s\n' ${wallRatios[$subject]} | Lowest)
      ratioHigh[$key|$subject]=$(printf '%s\n' ${wallRatios[$subject]} | Highest)
      cpuRatio[$key|$subject]=$(printf '%s\n' ${cpuRatios[$subject]} | Median)
    }
  done
}

# Instructions of one callgrind run: the whole run, and the layers' read and write paths (calls of
# SystemRead and SystemWrite, inclusive, less the host's own read and write functions that they
# reach). Prints: total readCalls readPath writeCalls writePath.
CountedInstructions() {
  awk '
    /^(summary|totals):/ { if (!total) total = $2 }
    /^cfn=/ { callee = substr($0, 5); next }
    /^calls=/ { split(substr($0, 7), c, " "); called = c[1]; cost = 1; next }
    cost {
      cost = 0
      if (index(callee, "SystemRead(") == 1) { readCost += $2; readCalls += called }
      else if (index(callee, "SystemWrite(") == 1) { writeCost += $2; writeCalls += called }
      else if (callee ~ /^(read|__libc_read|__read)$/) hostRead += $2
      else if (callee ~ /^(write|__libc_write|__write)$/) hostWrite += $2
    }
    END { print total + 0, readCalls + 0, readCost - hostRead, writeCalls + 0, writeCost - hostWrite }
  ' "$work/measure"/[0-9]*
}

# ---------------------------------------------------------------------------------------------
# The cases.

if ((quick)); then
  sizes=(4096 1048576)
  many=50
else
  sizes=(4096 1048576 67108864 268435456)
  many=1000
fi
readonly kInstructionSize=4194304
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
GenerateTarget 4096 SECTION=FIXED middle "$kLine" "$work/pristine/fixed" \
  "$work/pristine/fixed.expected"
if ((count_instructions)); then
  GenerateTarget "$kInstructionSize" LASTLINE=START start "$kLine" "$work/pristine/i-start" \
    "$work/pristine/i-start.expected"
  GenerateTarget "$kInstructionSize" LASTLINE=END last "$kLine" "$work/pristine/i-last" \
    "$work/pristine/i-last.expected"
  GenerateLongLine "$kInstructionSize" "$kLine" "$work/pristine/i-long" \
    "$work/pristine/i-long.expected"
fi

# Instructions, 4 MiB: the case's target, its pattern, its name.
instruction_cases=("i-start LASTLINE=START" "i-last LASTLINE=END" "i-last \\E" "i-long LASTLINE=END")
declare -A instruction_name=([0]="after a line near the start" [1]="after the last line"
                             [2]="end marker" [3]="one long line")
declare -A instructions readCalls readPath writeCalls writePath
if ((count_instructions)); then
  for program in "${talvek_programs[@]}"; do
    for index in "${!instruction_cases[@]}"; do
      echo "counting instructions: $program, 4 MiB, ${instruction_name[$index]}" >&2
      read -r case_file case_pattern <<<"${instruction_cases[$index]}"
      PrepareSingle
      Measure "$program" instructions || fail "$program failed under callgrind"
      CheckSingle || fail "$program did not produce the expected file under callgrind"
      read -r "instructions[$index|$program]" _ < <(CountedInstructions)
      PrepareSingle
      programs=$separate
      Measure "$program" instructions || fail "$program failed under callgrind"
      programs=$build
      CheckSingle || fail "$program did not produce the expected file under callgrind"
      read -r _ "readCalls[$index|$program]" "readPath[$index|$program]" \
        "writeCalls[$index|$program]" "writePath[$index|$program]" < <(CountedInstructions)
    done
  done
fi

single_subjects=("${talvek_programs[@]}" SubjectSed SubjectFloor SubjectFloorNoSync)
patterns=(last end)
many_subjects=("${talvek_programs[@]}" SubjectSedMany)
declare -A perTarget kinds
((measure_runs)) || sizes=()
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

# The fixed cost of a target and the typical installation run.
MeasureFixedCostAndTypical() {
  echo "measuring the fixed cost of a target ($many targets of 4 KiB)" >&2
  for subject in "${many_subjects[@]}"; do
    # The calls of one target: those of the whole run less those of a run over one target, over
    # the targets beyond the first (whose temporary file does not exist yet).
    targets=$many
    many=1
    first=$(CountMany "$subject")
    many=$targets
    summary=""
    while read -r name number; do
      before=$(awk -v name="$name" '$1 == name { print $2 }' <<<"$first")
      share=$(Quotient $((number - ${before:-0})) $((many - 1)))
      [[ $(Fixed1 "$share") == 0.0 ]] || summary+="$name $(Fixed1 "$share"), "
    done < <(CountMany "$subject" | sort -k2,2nr -k1,1)
    kinds[$subject]=${summary%, }
    firstCalls=$(awk '{ n += $2 } END { print n }' <<<"$first")
    perTarget[$subject]=$(Quotient $(($(CountedCalls) - firstCalls)) $((many - 1)))
  done
  MeasureCase fixed PrepareMany CheckMany SubjectSedMany "${many_subjects[@]}"

  echo "measuring the typical installation run" >&2
  MeasureCase typical PrepareTypical CheckTypical SubjectSedSyncTypical \
    "${talvek_programs[@]}" SubjectSedSyncTypical SubjectSedTypical
}
((!measure_runs)) || MeasureFixedCostAndTypical

# ---------------------------------------------------------------------------------------------
# The tables.

# A subject's label is the program's name.
declare -A label=([SubjectSed]="sed -i" [SubjectFloor]="floor (128/2048)"
                  [SubjectSedTypical]="sed -i, 5 runs" [SubjectSedMany]="sed -i, one run"
                  [SubjectSedSyncTypical]="sed -i and sync, 5 runs"
                  [SubjectFloorNoSync]="floor without syncs")
CaseName() {
  echo "$(SizeName "${1% *}"), $([[ ${1#* } == last ]] && echo "last line" || echo "end marker")"
}
AtMost() { awk -v x="$1" -v bar="$2" 'BEGIN { exit !(x <= bar + 1e-9) }'; }
Verdict() { if AtMost "$1" "$2"; then echo met; else echo MISSED; fi; }

# Row name bytes key subject reference: one line of the table of times.
Row() {
  local k="$3|$4" ref="$3|$5"
  echo "| $1 | ${label[$4]:-$4} | $(Ms "${wall[$k]}") | $(Fixed2 "${wallRatio[$k]}") |" \
    "$(Fixed2 "${ratioLow[$k]}")-$(Fixed2 "${ratioHigh[$k]}") |" \
    "$(WholeMs "${cpu[$k]}") | $(Fixed2 "${cpuRatio[$k]}") |" \
    "${memory[$k]} | ${calls[$k]} | $(PerMiB "${calls[$k]}" "$2") |" \
    "$(Signed $((${calls[$k]} - ${calls[$ref]}))) |"
}

model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
system=$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME" || uname -s)
filesystem=$(findmnt -no FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work" 2>/dev/null ||
  echo unknown)
allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status 2>/dev/null || true)
pinning="not pinned"
if [[ -n $allowed && $allowed != "0-$(($(nproc --all) - 1))" ]]; then pinning="pinned to CPUs $allowed"; fi
echo
echo "Machine: ${model:-unknown CPU}, $(nproc --all) CPUs, $system, Linux $(uname -r);"
echo "$(c++ --version | head -1), Release build with link-time optimization; targets on" \
  "$filesystem; $pinning;"
if ((measure_runs)); then
  echo "$runs timed round(s), medians; system calls counted with $counter."
fi

if ((count_instructions)); then
  echo
  echo "Instructions (callgrind) of the whole run, 4 MiB target:"
  echo
  echo "| case | program | instructions | per byte |"
  echo "|---|---|---:|---:|"
  for index in "${!instruction_cases[@]}"; do
    for program in "${talvek_programs[@]}"; do
      n=${instructions[$index|$program]}
      echo "| ${instruction_name[$index]} | $program | $n |" \
        "$(Fixed2 "$(Quotient "$n" "$kInstructionSize")") |"
    done
  done
  echo
  echo "The layers' read and write paths (SystemRead and SystemWrite with everything they call, less"
  echo "the host's own read and write functions), over the four runs, in a build without link-time"
  echo "optimization, where they are functions of their own:"
  echo
  echo "| program | reads | instructions per read | writes | instructions per write |"
  echo "|---|---:|---:|---:|---:|"
  declare -A readPerCall writePerCall
  for program in "${talvek_programs[@]}"; do
    reads=0 readCost=0 writes=0 writeCost=0
    for index in "${!instruction_cases[@]}"; do
      ((reads += ${readCalls[$index|$program]}, readCost += ${readPath[$index|$program]})) || true
      ((writes += ${writeCalls[$index|$program]}, writeCost += ${writePath[$index|$program]})) || true
    done
    readPerCall[$program]=$(Quotient "$readCost" "$reads")
    writePerCall[$program]=$(Quotient "$writeCost" "$writes")
    echo "| $program | $reads | $(Fixed1 "${readPerCall[$program]}") | $writes |" \
      "$(Fixed1 "${writePerCall[$program]}") |"
  done
fi

# The tables of the timed runs.
PrintRunTables() {
  echo
  echo "Edits of one target:"
  echo
  echo "| case | program | wall ms | x ref | spread | CPU ms | x ref | peak RSS KiB | syscalls |" \
    "syscalls/MiB | calls - ref |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  for size in "${sizes[@]}"; do
    for pattern in "${patterns[@]}"; do
      for subject in "${single_subjects[@]}"; do
        Row "$(CaseName "$size $pattern")" "$size" "$size $pattern" "$subject" SubjectFloor
      done
    done
  done
  for subject in "${talvek_programs[@]}" SubjectSedSyncTypical SubjectSedTypical; do
    Row "5 targets of 4 KiB" $((kTypicalCount * 4096)) typical "$subject" SubjectSedSyncTypical
  done
  echo
  layout="off"
  ((${#fixed_layout[@]})) || layout="on (setarch -R refused), so it varies from run to run"
  echo "ref: the floor for one edit, the five sed -i runs each followed by a sync of its file for the"
  echo "5 targets. x ref: the median over"
  echo "the rounds of the time divided by the reference's time in the same round; spread: the lowest"
  echo "and the highest of these ratios. CPU: user and system time of the run's processes, in whole"
  echo "ms. calls - ref: system calls beyond the reference's. Peak RSS measured with address-space"
  echo "randomisation $layout."

  echo
  echo "The syncs' cost per target (on $filesystem): the floor with the programs' syncs (the"
  echo "temporary file, the record and its folder, the target, the folder after the record's"
  echo "removal) less the floor without them, in the median of the rounds:"
  echo
  echo "| case | floor ms | floor without syncs ms | syncs ms |"
  echo "|---|---:|---:|---:|"
  for size in "${sizes[@]}"; do
    k="$size last"
    echo "| $(CaseName "$k") | $(Ms "${wall[$k|SubjectFloor]}") |" \
      "$(Ms "${wall[$k|SubjectFloorNoSync]}") |" \
      "$(Ms $((${wall[$k|SubjectFloor]} - ${wall[$k|SubjectFloorNoSync]})))" "|"
  done

  echo
  echo "The fixed cost of a target ($many targets of 4 KiB in one run, on $filesystem):"
  echo
  echo "| program | wall ms per target | x ref | spread | CPU ms per target | syscalls per target |"
  echo "|---|---:|---:|---:|---:|---:|"
  for subject in "${many_subjects[@]}"; do
    k="fixed|$subject"
    echo "| ${label[$subject]:-$subject} | $(Fixed2 "$(Quotient "${wall[$k]}" $((many * 1000)))") |" \
      "$(Fixed2 "${wallRatio[$k]}") | $(Fixed2 "${ratioLow[$k]}")-$(Fixed2 "${ratioHigh[$k]}") |" \
      "$(Fixed2 "$(Quotient "${cpu[$k]}" $((many * 1000)))") | $(Fixed1 "${perTarget[$subject]}") |"
  done
  echo
  echo "ref: one sed -i run over the same files. Time per target: the run's median time over the"
  echo "number of targets. System calls per target: those of the run less those of a run over one"
  echo "target, over the targets beyond the first (counted with strace), by kind:"
  echo
  for subject in "${many_subjects[@]}"; do
    echo "- ${label[$subject]:-$subject}: ${kinds[$subject]}"
  done
}
((!measure_runs)) || PrintRunTables

# ---------------------------------------------------------------------------------------------
# The bars. What does not vary (bytes, system calls) fails the run when it is missed; the rest is
# reported.

# System calls per target at most: the reads and writes of a 4 KiB target (33 reads and 33
# writes of 128 bytes, 4 reads and 3 writes of the copy-back's blocks), the announcement, the
# record's write, the configuration's FILE line, and the calls around them (bench/RESULTS.md);
# the syncs that keep a power cut from losing anything (5 syncs, and the opens and closes of the
# folder for two of them); in talvek-dos also the DOS layer's check of each written file's size
# after its close (an open, a seek, a close, and the position taken at the commit).
# talvek-os2 converts the two times it sets apart, also when they are the same: its count does not
# depend on the times.
declare -A kMaxCallsPerTarget=([talvek-dos]=135 [talvek-os2]=110)
readonly kMaxInstructionsPerByte=3
readonly kMaxInstructionsPerCall=40
readonly kMaxFloorRatio=1.08
readonly kMaxTypicalRatio=1

missed=0
echo
echo "Bars:"
echo
for program in "${talvek_programs[@]}"; do
  if ((count_instructions)); then
    worst=0
    for index in "${!instruction_cases[@]}"; do
      perByte=$(Quotient "${instructions[$index|$program]}" "$kInstructionSize")
      AtMost "$perByte" "$worst" || worst=$perByte
    done
    echo "- $program, instructions: at most $(Fixed2 "$worst") per byte of a 4 MiB target" \
      "(at most $kMaxInstructionsPerByte): $(Verdict "$worst" "$kMaxInstructionsPerByte")"
    worst=$(awk -v r="${readPerCall[$program]}" -v w="${writePerCall[$program]}" \
      'BEGIN { print (r > w ? r : w) }')
    echo "- $program, layer: $(Fixed1 "${readPerCall[$program]}") instructions per read," \
      "$(Fixed1 "${writePerCall[$program]}") per write (at most $kMaxInstructionsPerCall):" \
      "$(Verdict "$worst" "$kMaxInstructionsPerCall")"
  fi
  ((measure_runs)) || continue
  small=${sizes[0]}
  large=${sizes[-1]}
  if ((!quick)); then
    for size in "${sizes[@]}"; do
      ((size >= 67108864)) || continue
      for pattern in "${patterns[@]}"; do
        k="$size $pattern|$program"
        echo "- $program, time, $(CaseName "$size $pattern"): $(Fixed2 "${wallRatio[$k]}") x floor" \
          "(rounds $(Fixed2 "${ratioLow[$k]}") to $(Fixed2 "${ratioHigh[$k]}"), CPU" \
          "$(Fixed2 "${cpuRatio[$k]}") x; at most $kMaxFloorRatio):" \
          "$(Verdict "${wallRatio[$k]}" "$kMaxFloorRatio")"
      done
    done
    ratio=${wallRatio["typical|$program"]}
    echo "- $program, typical run: $(Ms "${wall["typical|$program"]}") ms = $(Fixed2 "$ratio") x" \
      "the 5 sed -i and sync runs (at most $kMaxTypicalRatio): $(Verdict "$ratio" "$kMaxTypicalRatio");" \
      "$(Fixed2 "$(Quotient "${wall["typical|$program"]}" "${wall["typical|SubjectSedTypical"]}")") x" \
      "the 5 plain sed -i runs (information)"
    growth=$((${memory["$large last|$program"]} - ${memory["$small last|$program"]}))
    echo "- $program, memory: peak RSS at $(SizeName "$large") $(Signed "$growth") KiB over" \
      "$(SizeName "$small") (at most +64): $(Verdict "$growth" 64)"
  fi
  # No call per line: what a program makes beyond the floor is the same at every size.
  extra_small=$((${calls["$small last|$program"]} - ${calls["$small last|SubjectFloor"]}))
  extra_large=$((${calls["$large last|$program"]} - ${calls["$large last|SubjectFloor"]}))
  verdict=$(Verdict $((extra_large - extra_small)) 0)
  [[ $verdict == met ]] || missed=1
  echo "- $program, system calls per MiB: the floor's (floor $(Signed "$extra_large") at" \
    "$(SizeName "$large"), floor $(Signed "$extra_small") at $(SizeName "$small")): $verdict"
  verdict=$(Verdict "${perTarget[$program]}" "${kMaxCallsPerTarget[$program]}")
  [[ $verdict == met ]] || missed=1
  echo "- $program, system calls per target: $(Fixed1 "${perTarget[$program]}")" \
    "(at most ${kMaxCallsPerTarget[$program]}): $verdict"
done
com=$talvek_dos_build/TALVEK.COM
if [[ -f $com ]]; then
  com_size=$(stat -c %s "$com")
  echo "- TALVEK.COM, size: $com_size bytes (at most 36864): $(Verdict "$com_size" 36864)"
fi
if ((missed)); then fail "a system-call count missed its bar"; fi
