#!/bin/sh
# What a real screen reader says about the updater's window: Debian's Orca on a real X server
# (Xvfb) with a window manager (openbox), in a D-Bus session of its own with its accessibility
# bus, against virtual headsets and the demo firmware server on loopback. Orca speaks into a
# file (orca/halvik_speech_capture.py); orca_speech.py presses keys through an update and a
# failure, in English and in French, and checks what was said at each step.
#
# Usage: orca_speech_test.sh HALVIK_UPDATER HALVIK_UPDATER_CLI ORCA_SPEECH_PY
set -eu

# A runtime folder and a home of its own: the accessibility bus's socket lives in the first,
# Orca's and dconf's settings in the second, and neither may meet another session's.
if [ -z "${HALVIK_ORCA_IN_SESSION:-}" ]; then
    export HALVIK_ORCA_IN_SESSION=1
    XDG_RUNTIME_DIR=$(mktemp -d)
    home=$(mktemp -d)
    export XDG_RUNTIME_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config"
    export XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
    status=0
    dbus-run-session -- sh "$0" "$@" || status=$?
    rm -rf "$XDG_RUNTIME_DIR" "$home"
    exit "$status"
fi

updater=$1
cli=$2
script=$3
here=$(dirname "$0")
work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${HALVIK_ORCA_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT INT TERM

export ASAN_OPTIONS=detect_leaks=0

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids="$pids $!"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids="$pids $!"

"$cli" serve-demo --port 0 >"$work/server.log" 2>&1 &
pids="$pids $!"
for _ in $(seq 100); do grep -q "HALVIK_UPDATER_SERVER=" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
server=$(sed -n 's/.*HALVIK_UPDATER_SERVER=\([^ ]*\).*/\1/p' "$work/server.log" | head -n 1)
[ -n "$server" ] || { echo "the demo server did not start:"; cat "$work/server.log"; exit 1; }

mkdir "$work/orca-prefs"
cp "$here/orca/user-settings.conf" "$here/orca/halvik_speech_capture.py" "$work/orca-prefs/"
export HALVIK_SPEECH_LOG="$work/speech.log"
: >"$HALVIK_SPEECH_LOG"
/usr/bin/python3 "$here/orca/run_orca.py" "$work/orca-prefs" "$work/orca.debug" \
    >"$work/orca.log" 2>&1 &
orca_pid=$!
pids="$pids $orca_pid"

export HALVIK_UPDATER="$updater" HALVIK_UPDATER_SERVER="$server" HALVIK_ORCA_DEBUG="$work/orca.debug"
export HALVIK_WORK="$work"
if ! /usr/bin/python3 "$script"; then
    echo "--- Orca's log:"
    tail -n 30 "$work/orca.log"
    for log in "$work"/updater-*.log; do
        [ -f "$log" ] || continue
        echo "--- $(basename "$log"):"
        tail -n 30 "$log"
    done
    exit 1
fi
