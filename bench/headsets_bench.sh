#!/usr/bin/env bash
# The bench figure: four headsets flashed at once against one alone, wall time, on Debian's
# kernel in QEMU with the headsets on uhid (scripts/kernel-test's guest, four CPUs). Each
# headset gets its own image by its own process; every version is read back from every
# headset, so an installation that landed on the wrong headset is counted. For reading, not a
# pass or a failure; the goal is four at once within 1.2 times one alone (the headsets restart
# and take their blocks independently; only the bus is shared).
#
# Usage: bench/headsets_bench.sh [ROUNDS] [BUILD_DIR]   (defaults: 3, build)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-3}"
build_dir="${2:-build}"
guest="$(mktemp)"
log="$(mktemp)"
trap 'rm -f "$guest" "$log"' EXIT
sed "s/@ROUNDS@/$rounds/" bench/headsets_bench_guest.sh >"$guest"
HALVIK_KERNEL_CASES="$guest" HALVIK_KERNEL_SHOW='^(== bench|[0-9]+ passed)' \
  HALVIK_KERNEL_TIMEOUT=$((300 + rounds * 240)) scripts/kernel-test "$build_dir" | tee "$log"
summary="$(sed -n 's/^== bench: rounds \([0-9]*\), installations \([0-9]*\), verified \([0-9]*\), wrong-headset installs \([0-9]*\)$/\1 | \3 of \2 | \4/p' "$log")"
times="$(sed -n 's/^== bench: four at once \([0-9.]*\) s, one alone \([0-9.]*\) s (means per round), ratio \([0-9.]*x\)$/\1 s | \2 s | \3/p' "$log")"
echo
echo "| rounds | verified | wrong-headset installs | four at once | one alone | ratio | goal |"
echo "|---|---|---|---|---|---|---|"
echo "| $summary | $times | <= 1.2x |"
