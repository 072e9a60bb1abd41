#!/usr/bin/env bash
# The window in a real X session (Xvfb) under a real window manager (openbox), with a virtual
# headset and the demo firmware server: what a close request of the window manager (Alt+F4)
# and a stop signal of the session (SIGTERM at logout, SIGHUP) do at home and in the middle
# of an installation.
#
# Usage: window_session_test.sh HALVIK_UPDATER HALVIK_UPDATER_CLI
set -euo pipefail
updater=$1
cli=$2

for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do echo "--- $log"; cat "$log"; done
  exit 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
within() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

logged() { grep -qF -- "$2" "$work/$1.log"; }
alive() { kill -0 "$1" 2>/dev/null; }
not_alive() { ! alive "$1"; }

# The X server picks a free display and names it.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
within 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
within 100 test -e "$work/wm-ready" || fail "openbox did not start"

"$cli" serve-demo --port 0 >"$work/server.log" 2>&1 &
pids+=($!)
within 100 logged server "export HALVIK_UPDATER_SERVER=" || fail "the demo server did not start"
export HALVIK_UPDATER_SERVER
HALVIK_UPDATER_SERVER=$(sed -n 's/.*export HALVIK_UPDATER_SERVER=//p' "$work/server.log" | head -1)

# Drawn without OpenGL; leaks are the offscreen tests' business, X and its libraries keep
# their own caches.
export QT_QUICK_BACKEND=software
export ASAN_OPTIONS=detect_leaks=0
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Starts the window as $window (process) and $wid (X window); its output goes to $1.log, the
# rest are its arguments.
launch() {
  local name=$1
  shift
  "$updater" "$@" >"$work/$name.log" 2>&1 &
  window=$!
  pids+=("$window")
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Halvik Updater$' | head -1) ||
    fail "$name: no window"
}
start_window() { launch "$1" --simulate "0x3350,version=1.0.0build1,latency=25ms,restart=500ms"; }

# Clicks the bottom button (Start, Next): the content is centred in the window, and the
# button's centre is 258 below the centre of the 800 x 600 content.
click_bottom() {
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT / 2 + 258)) click 1
}

# From home to the installation: Start, then Next once the headset was checked.
install_until_transfer() {
  for ((tries = 0; tries < 60; tries++)); do
    logged "$1" "Preparing for download" && return 0
    click_bottom
    sleep 0.5
  done
  fail "$1: the installation did not start"
}

press_alt_f4() {
  xdotool windowactivate --sync "$wid" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
}

window_exists() { xdotool search --onlyvisible --name '^Halvik Updater$' >/dev/null; }

# Alt+F4 during the installation leaves the window and the run intact.
start_window altf4
install_until_transfer altf4
press_alt_f4
sleep 0.5
alive "$window" || fail "altf4: the window program ended on Alt+F4 mid-installation"
window_exists || fail "altf4: the window vanished on Alt+F4 mid-installation"
within 300 logged altf4 "Applying firmware...done" || fail "altf4: the installation did not end"
# Then the stop of a logout: the version check still runs before the program ends.
kill -TERM "$window"
within 300 not_alive "$window" || fail "altf4: still running after SIGTERM"
wait "$window" || fail "altf4: exit status $? after SIGTERM"
logged altf4 "The firmware was installed and verified; closing." || fail "altf4: not verified"
echo "ok: Alt+F4 during the installation is refused; the run ends verified"

# SIGTERM and SIGHUP in the middle of the transfer: it runs to its end and is verified.
for signal in TERM HUP; do
  start_window "sig$signal"
  install_until_transfer "sig$signal"
  kill "-$signal" "$window"
  within 300 not_alive "$window" || fail "SIG$signal: still running"
  wait "$window" || fail "SIG$signal: exit status $?"
  logged "sig$signal" "SIG$signal: the installation goes on to its end" ||
    fail "SIG$signal: no word of the installation going on"
  logged "sig$signal" "Applying firmware...done" || fail "SIG$signal: the transfer was cut short"
  logged "sig$signal" "The firmware was installed and verified; closing." ||
    fail "SIG$signal: not verified"
  echo "ok: SIG$signal during the transfer lets it finish and checks the version"
done

# At home Alt+F4 closes the window and ends the program.
start_window home
press_alt_f4
within 100 not_alive "$window" || fail "home: Alt+F4 did not close the window"
wait "$window" || fail "home: exit status $?"
echo "ok: Alt+F4 at home closes the window"

# Two windows: without --simulate a second start brings the first forward, even from the
# task bar, and ends; one window remains. A window killed outright leaves no lock behind.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
launch first
first=$window
[ "$(stat -c %a "$XDG_RUNTIME_DIR/halvik-updater.socket")" = 700 ] ||
  fail "first: the socket is open to others: $(stat -c %A "$XDG_RUNTIME_DIR/halvik-updater.socket")"
xdotool windowminimize --sync "$wid"
window_exists && fail "first: still visible after minimizing"
timeout 60 "$updater" >"$work/second.log" 2>&1 || fail "second: exit status $?"
logged second "the updater's window is already open; brought it forward" ||
  fail "second: no word of the open window"
within 100 window_exists || fail "first: not brought forward by the second start"
[ "$(xdotool search --onlyvisible --name '^Halvik Updater$' | wc -l)" -eq 1 ] || fail "second: opened a window"
alive "$first" || fail "first: ended when the second started"
kill -KILL "$first"
wait "$first" 2>/dev/null || true
launch third
alive "$window" || fail "third: ended beside the lock of a killed window"
kill -TERM "$window"
within 300 not_alive "$window" || fail "third: still running after SIGTERM"
echo "ok: a second window start brings the first forward and ends; a killed window's lock is taken over"
