# What the window benchmarks (startup_bench.sh, window_idle_bench.sh) open with; sourced, from
# the top of the source tree.

# window_bench_arguments NAME FLAG DEFAULT "$@": reads "[FLAG VALUE] [BIN_DIR]" into
# bench_value (DEFAULT when FLAG is not given) and bin (build/bin when no BIN_DIR), and leaves
# with status 2 unless the updater, its command-line tool and the bare window are built there.
window_bench_arguments() {
  local name="$1" flag="$2"
  bench_value="$3"
  shift 3
  if [[ "${1:-}" == "$flag" ]]; then
    bench_value="$2"
    shift 2
  fi
  bin="${1:-build/bin}"
  local tool
  for tool in halvik-updater halvik-updater-cli bare_qml_window; do
    [[ -x "$bin/$tool" ]] || { echo "$name: $bin/$tool not built" >&2; exit 2; }
  done
}

# start_xvfb: an X server on a free display number, without TCP; sets display (its number)
# and xvfb_pid.
start_xvfb() {
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$fifo" 2>/dev/null &
  xvfb_pid=$!
  read -r display <"$fifo"
  rm -f "$fifo"
}

# start_demo_server LOG: the demo firmware server on a free loopback port, its output in LOG;
# sets demo_pid and demo_url once it listens (empty if it did not within 10 s).
start_demo_server() {
  "$bin/halvik-updater-cli" serve-demo --port 0 >"$1" 2>&1 &
  demo_pid=$!
  for _ in $(seq 100); do
    grep -q '^  export HALVIK_UPDATER_SERVER=' "$1" && break
    sleep 0.1
  done
  demo_url="$(sed -nE 's/^  export HALVIK_UPDATER_SERVER=//p' "$1" | tr -d "'\"")"
}
