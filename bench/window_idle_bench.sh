#!/usr/bin/env bash
# CPU the updater's window uses while it only waits, against a bare Qt Quick window
# (bench/bare_qml_window.cpp), on an X server (Xvfb) with Qt's default renderer:
#   - the loading screen (its turning spinner) against the bare window with the same spinner;
#     the updater waits there on a firmware server that takes connections and never answers;
#   - the restart wait of an installation (a virtual headset that takes minutes to restart)
#     against the bare window without the spinner.
# The window is driven with xdotool, clicking its bottom button. Each figure is the CPU time
# (all threads) over SECONDS, as a share of one core; prints lines for scripts/bench.
#
# Usage: bench/window_idle_bench.sh [-s SECONDS] [BIN_DIR]   (BIN_DIR defaults to build/bin)
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/window_bench_common.sh
window_bench_arguments window_idle_bench -s 10 "$@"
seconds="$bench_value"
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "anchor-row|loading screen CPU, Xvfb|bare QML window, same spinner|skipped: $tool is not installed|||"
    echo "anchor-row|restart wait CPU, Xvfb|bare QML window|skipped: $tool is not installed|||"
    exit 0
  fi
done

pids=()
tmp="$(mktemp -d)"
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT

start_xvfb
pids+=("$xvfb_pid")
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# A firmware server that takes connections and never answers (the kernel accepts them into
# the backlog): the loading screen stays until the transfer times out, a minute later.
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(64)
print(s.getsockname()[1], flush=True); time.sleep(3600)' >"$tmp/silent" &
pids+=($!)
start_demo_server "$tmp/demo"
pids+=("$demo_pid")
for _ in $(seq 100); do
  [[ -s "$tmp/silent" ]] && break
  sleep 0.1
done
silent="http://127.0.0.1:$(head -1 "$tmp/silent")"
demo="$demo_url"

ticks_per_second=$(getconf CLK_TCK)
# cpu_of PID: utime + stime of all its threads, in clock ticks
cpu_of() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# share PID: percent of one core the process uses over $seconds
share() {
  local before after
  before=$(cpu_of "$1")
  sleep "$seconds"
  after=$(cpu_of "$1")
  awk -v d=$((after - before)) -v t="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "%.2f", 100 * d / t / s }'
}
# click_bottom_button: the bottom action button of the updater's window
click_bottom_button() {
  local id x y
  id=$(xdotool search --sync --name '^Halvik Updater$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$((X + 24 + 400))
  y=$((Y + 24 + 558))
  xdotool mousemove "$x" "$y" click 1
}
row() {  # path anchor-name anchor ours target
  awk -v p="$1" -v n="$2" -v a="$3" -v o="$4" -v t="$5" \
    'BEGIN { r = a > 0 ? sprintf("%.2fx", o / a) : "n/a (anchor idle)"
             printf "anchor-row|%s|%s|%g %% of a core|%g %% of a core|%s|%s\n", p, n, a, o, r, t }'
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
# Waits until the bare window is on the screen, then lets it settle.
bare_shown() {
  xdotool search --sync --name '^bare$' >/dev/null
  sleep "$settle"
}

settle=3
echo "Idle CPU over ${seconds} s under Xvfb (default renderer):"

# The loading screen: start, then the headset is there and the check waits on the server.
"$bin/bare_qml_window" --spinner src/ui/resources/images/loading_dark_s.svg >/dev/null 2>&1 &
bare=$!
pids+=($bare)
bare_shown
bare_loading=$(share "$bare")
stop "$bare"
HALVIK_UPDATER_SERVER="$silent" "$bin/halvik-updater" \
  --simulate 0x3350,version=1.0.0build1 >/dev/null 2>&1 &
ours=$!
pids+=($ours)
sleep "$settle"
click_bottom_button
sleep "$settle"
ours_loading=$(share "$ours")
stop "$ours"
row "loading screen CPU, Xvfb" "bare QML window, same spinner" "$bare_loading" "$ours_loading" "<= 1.5x"

# The restart wait: start, then Next on the offered update; the headset takes 10 minutes to
# come back.
"$bin/bare_qml_window" >/dev/null 2>&1 &
bare=$!
pids+=($bare)
bare_shown
bare_wait=$(share "$bare")
stop "$bare"
HALVIK_UPDATER_SERVER="$demo" "$bin/halvik-updater" \
  --simulate 0x3350,version=1.0.0build1,restart=600s >/dev/null 2>&1 &
ours=$!
pids+=($ours)
sleep "$settle"
click_bottom_button
sleep "$settle"
click_bottom_button
# download, installation of the demo image, then the restart
sleep $((settle * 3))
ours_wait=$(share "$ours")
stop "$ours"
row "restart wait screen CPU, Xvfb" "bare QML window" "$bare_wait" "$ours_wait" "<= 0.5 % of a core"
