#!/usr/bin/env bash
# The benchmark in its quick mode (4 KiB and 1 MiB targets, 50 targets for the fixed cost, one
# timed run): checks what does not vary from run to run, the edited bytes and the system calls
# per target and per MiB, and fails when one of them misses its bar or the benchmark itself
# breaks; never on a time. Run from the project root; installs strace and time when they are
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make strace time

echo "== benchmark, quick mode"
bench/run.sh --quick
