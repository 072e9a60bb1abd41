#!/usr/bin/env bash
# Start-up of the updater's window: runs halvik-updater N times on the offscreen platform
# (software renderer) against a virtual headset and the demo firmware server, each run
# ending at its first frame, and reports
#   - process start -> first frame, as the process measures it (kernel start time of the
#     process, 10 ms steps),
#   - launch -> exit, measured from outside (includes the process's teardown),
#   - resident memory (VmRSS) at the first frame,
# each as median, min and max.
#
# Usage: bench/startup_bench.sh [-n RUNS] [BIN_DIR]   (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
if [[ "${1:-}" == "-n" ]]; then
  runs="$2"
  shift 2
fi
bin="${1:-build/bin}"
for tool in halvik-updater halvik-updater-cli; do
  [[ -x "$bin/$tool" ]] || { echo "startup_bench: $bin/$tool not built" >&2; exit 2; }
done

log="$(mktemp)"
"$bin/halvik-updater-cli" serve-demo --port 0 >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q '^  export HALVIK_UPDATER_SERVER=' "$log" && break
  sleep 0.1
done
eval "$(grep '^  export HALVIK_UPDATER_SERVER=' "$log")"

sim="0x3350,version=1.0.0build1,restart=2s"
inside=()
outside=()
memory=()
# One run not counted: it brings the binary and the libraries into the page cache.
QT_QPA_PLATFORM=offscreen HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 \
  "$bin/halvik-updater" --simulate "$sim" >/dev/null 2>&1
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  line=$(QT_QPA_PLATFORM=offscreen HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 \
    "$bin/halvik-updater" --simulate "$sim" 2>/dev/null | grep '^first frame')
  end=$(date +%s%N)
  # "first frame N ms after process start (M ms after main), VmRSS K kB"
  inside+=("$(sed -E 's/^first frame ([0-9-]+) ms.*/\1/' <<<"$line")")
  memory+=("$(sed -E 's/.*VmRSS ([0-9-]+) kB.*/\1/' <<<"$line")")
  outside+=($(((end - start) / 1000000)))
done

# median min max of the arguments
stats() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "median %g, min %g, max %g", m, v[1], v[NR] }'
}

echo "halvik-updater start-up, $runs runs (offscreen, software renderer, --simulate $sim):"
echo "  process start -> first frame (in the process):  $(stats "${inside[@]}") ms"
echo "  launch -> exit (measured outside):              $(stats "${outside[@]}") ms"
echo "  resident memory at the first frame:             $(stats "${memory[@]}") kB"
