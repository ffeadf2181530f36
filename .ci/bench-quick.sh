#!/usr/bin/env bash
# The benchmark in its quick mode (4 KiB and 1 MiB targets, one timed run), so that it keeps
# working; fails only when the benchmark itself breaks, never on a missed target. Run from the
# project root; installs strace and time when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/lib.sh

need_packages cmake g++ make strace time

echo "== benchmark, quick mode"
bench/run.sh --quick
