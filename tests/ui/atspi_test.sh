#!/bin/sh
# The updater's window as a screen reader reads it: on a real X server (Xvfb), with the
# session and accessibility buses of a fresh D-Bus session, against a virtual headset and the
# demo firmware server on loopback. atspi_tree.py walks the window's AT-SPI tree, presses
# Start and Next through their accessibility actions and prints the trees it saw; then a second
# window, whose server has gone, shows the network error popup to it.
#
# Usage: atspi_test.sh HALVIK_UPDATER HALVIK_UPDATER_CLI ATSPI_TREE_PY
set -eu

# The accessibility bus's socket is $XDG_RUNTIME_DIR/at-spi/bus (~/.cache/at-spi/bus without
# one): a single path for every session of the user. A second session at the same time, or one
# ending, takes it over or removes it, and a reader then reaches a bus that never answers. So
# the session gets a runtime folder of its own.
if [ -z "${HALVIK_ATSPI_IN_SESSION:-}" ]; then
    export HALVIK_ATSPI_IN_SESSION=1
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    status=0
    dbus-run-session -- sh "$0" "$@" || status=$?
    rm -rf "$XDG_RUNTIME_DIR"
    exit "$status"
fi

updater=$1
cli=$2
script=$3
work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The programs are built with sanitizers in the developers' builds: their leaks at the end are
# not this test's subject.
export ASAN_OPTIONS=detect_leaks=0

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids="$pids $!"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

"$cli" serve-demo --port 0 >"$work/server.log" 2>&1 &
server_pid=$!
pids="$pids $!"
for _ in $(seq 100); do grep -q "HALVIK_UPDATER_SERVER=" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
server=$(sed -n 's/.*HALVIK_UPDATER_SERVER=\([^ ]*\).*/\1/p' "$work/server.log" | head -n 1)
[ -n "$server" ] || { echo "the demo server did not start:"; cat "$work/server.log"; exit 1; }

# Qt speaks AT-SPI once asked to, even when no screen reader has announced itself.
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HALVIK_UPDATER_SERVER=$server \
    "$updater" --simulate 0x3350 >"$work/updater.log" 2>&1 &
pids="$pids $!"

updater_pid=$!
if ! /usr/bin/python3 "$script"; then
    echo "--- halvik-updater's output:"
    cat "$work/updater.log"
    exit 1
fi
kill "$updater_pid" 2>/dev/null || true

# A second window against a server that has gone: the network error popup.
kill "$server_pid" 2>/dev/null || true
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HALVIK_UPDATER_SERVER=$server \
    "$updater" --simulate 0x3350 >"$work/updater2.log" 2>&1 &
pids="$pids $!"
if ! /usr/bin/python3 "$script" popup; then
    echo "--- halvik-updater's output:"
    cat "$work/updater2.log"
    exit 1
fi
