#!/usr/bin/env bash
# Start-up of the updater's window against its anchor, a bare Qt Quick 800 x 600 window
# (bench/bare_qml_window.cpp), run interleaved N times each on the offscreen platform (software
# renderer) and, when Xvfb is installed, on an X server with the default renderer. The updater
# talks to a virtual headset and the demo firmware server; every run ends at its first frame.
# For each platform it prints, as medians:
#   - process start -> first frame, as each process measures it (10 ms steps),
#   - resident memory (VmRSS) at the first frame,
# with the anchor's figure and the ratio, as lines for scripts/bench ("anchor-row|...").
#
# Usage: bench/startup_bench.sh [-n RUNS] [BIN_DIR]   (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/window_bench_common.sh
window_bench_arguments startup_bench -n 10 "$@"
runs="$bench_value"

log="$(mktemp)"
xvfb_pid="" demo_pid=""
cleanup() {
  kill "$demo_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT
start_demo_server "$log"
export HALVIK_UPDATER_SERVER="$demo_url"

sim="0x3350,version=1.0.0build1,restart=2s"
updater=("$bin/halvik-updater" --simulate "$sim")
bare=("$bin/bare_qml_window")

# first_frame PLATFORM_ENV... -- COMMAND...: prints "MS KB" of one run
first_frame() {
  local envs=()
  while [[ "$1" != "--" ]]; do envs+=("$1"); shift; done
  shift
  local line
  line=$(env "${envs[@]}" HALVIK_UPDATER_EXIT_AFTER_FIRST_FRAME=1 "$@" 2>/dev/null |
    grep '^first frame' || true)
  # "first frame N ms after process start (M ms after main), VmRSS K kB"
  sed -E 's/^first frame ([0-9-]+) ms.*VmRSS ([0-9-]+) kB.*/\1 \2/' <<<"$line"
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 }
    END { if (NR == 0) { print 0; exit }
          m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m }'
}

row() {  # path anchor-name anchor ours unit target
  awk -v p="$1" -v n="$2" -v a="$3" -v o="$4" -v u="$5" -v t="$6" \
    'BEGIN { printf "anchor-row|%s|%s|%g %s|%g %s|%.2fx|%s\n", p, n, a, u, o, u, (a > 0 ? o / a : 0), t }'
}

# measure LABEL ENV...: interleaved runs of the anchor and the updater on one platform
measure() {
  local label="$1"
  shift
  local bare_ms=() bare_kb=() ours_ms=() ours_kb=() r
  # One run of each not counted: it brings the binaries and libraries into the page cache.
  first_frame "$@" -- "${bare[@]}" >/dev/null
  first_frame "$@" -- "${updater[@]}" >/dev/null
  for i in $(seq "$runs"); do
    if ((i % 2)); then
      r=($(first_frame "$@" -- "${bare[@]}")) && bare_ms+=("${r[0]}") && bare_kb+=("${r[1]}")
      r=($(first_frame "$@" -- "${updater[@]}")) && ours_ms+=("${r[0]}") && ours_kb+=("${r[1]}")
    else
      r=($(first_frame "$@" -- "${updater[@]}")) && ours_ms+=("${r[0]}") && ours_kb+=("${r[1]}")
      r=($(first_frame "$@" -- "${bare[@]}")) && bare_ms+=("${r[0]}") && bare_kb+=("${r[1]}")
    fi
  done
  if ((${#ours_ms[@]} == 0 || ${#bare_ms[@]} == 0)); then
    echo "anchor-row|launch -> first frame, $label|bare 800 x 600 QML window|skipped: no first frame|||"
    return
  fi
  row "launch -> first frame, $label" "bare 800 x 600 QML window" \
    "$(median "${bare_ms[@]}")" "$(median "${ours_ms[@]}")" ms "<= 1.3x"
  row "resident memory at first frame, $label" "bare 800 x 600 QML window" \
    "$(median "${bare_kb[@]}")" "$(median "${ours_kb[@]}")" kB "<= 1.3x"
}

echo "halvik-updater start-up against a bare QML window, $runs interleaved runs each (--simulate $sim):"
measure "offscreen" QT_QPA_PLATFORM=offscreen
if command -v Xvfb >/dev/null; then
  start_xvfb
  measure "Xvfb" -u QT_QPA_PLATFORM DISPLAY=":$display"
else
  echo "anchor-row|launch -> first frame, Xvfb|bare 800 x 600 QML window|skipped: Xvfb is not installed|||"
fi
