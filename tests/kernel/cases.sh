#!/bin/sh
# The kernel test's cases, run as root inside the guest that scripts/kernel-test boots: the
# updater's command-line tool against virtual headsets that halvik-virtual-headset plugs into
# the kernel through uhid. One PASS or FAIL line per case, details indented below a failure,
# then "N passed, N failed".

work=/tmp/kernel-test
mkdir -p "$work" /tmp/run /tmp/rider/run
chmod 700 /tmp/run /tmp/rider/run
chown -R rider:rider /tmp/rider
export HOME=/root XDG_RUNTIME_DIR=/tmp/run LANG=C.UTF-8
passed=0
failed=0

report() { # NAME STATUS
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1))
    echo "PASS  $1"
  else
    failed=$((failed + 1))
    echo "FAIL  $1"
  fi
}
note() { echo "    $*"; }
show() { sed 's/^/    | /' "$1"; }

# plug NAME DEVICE...: one halvik-virtual-headset with a --uhid for each DEVICE, in the
# background; waits until each headset has announced its node.
plug() {
  name=$1
  shift
  args=""
  for d in "$@"; do args="$args --uhid $d"; done
  # shellcheck disable=SC2086
  halvik-virtual-headset $args >"$work/$name.log" 2>&1 &
  eval "pid_$name=$!"
  tries=0
  while [ "$(grep -c ' on /dev/hidraw' "$work/$name.log")" -lt $# ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ]; then
      note "$name: no hidraw node after 10 s"
      show "$work/$name.log"
      return 1
    fi
    sleep 0.1
  done
}
unplug() {
  eval "kill \$pid_$1 && wait \$pid_$1"
}
# The node headset number N (from 1) of NAME is on now.
node_of() {
  grep " on /dev/hidraw" "$work/$1.log" | sed -n 's/.* on //p' | tail -n1
}

# run OUT CMD...: the command, bounded, its output in OUT and its status in $rc.
run() {
  out=$1
  shift
  timeout 60 "$@" >"$out" 2>&1
  rc=$?
}
# expect_rc WANTED: true when $rc is it; says otherwise, with the output.
expect_rc() {
  [ "$rc" -eq "$1" ] && return 0
  note "exit status $rc, expected $1; output:"
  show "$out"
  return 1
}
# expect_line PATTERN: some line of the output matches the basic regular expression.
expect_line() {
  grep -q "$1" "$out" && return 0
  note "no line matching '$1' in:"
  show "$out"
  return 1
}
# expect_exact_line TEXT: some line of the output is exactly TEXT (the error stream's log
# lines may come beside it).
expect_exact_line() {
  grep -qxF "$1" "$out" && return 0
  note "no line reading exactly:"
  note "> $1"
  show "$out"
  return 1
}
expect_exact() {
  printf '%s\n' "$1" | cmp -s - "$out" && return 0
  note "expected exactly:"
  printf '%s\n' "$1" | sed 's/^/    > /'
  note "got:"
  show "$out"
  return 1
}

halvik-image create "$work/qcc.img" --format 2 --product 0x3350 --section-fill 6K \
  --firmware-version 1.1.0build4 >/dev/null
halvik-image create "$work/qcc-large.img" --format 2 --product 0x3350 --section-fill 40K \
  --firmware-version 1.1.0build4 >/dev/null
halvik-image create "$work/legacy.img" --format 1 --section-fill 6K --section-fill 2K \
  --firmware-version 1.1.0build4 >/dev/null
halvik-image create "$work/legacy-large.img" --format 1 --section-fill 40K --section-fill 2K \
  --firmware-version 1.1.0build4 >/dev/null

# --- enumeration: decoys of the headsets' vendor and product, with other usages ---
case_decoys() {
  plug decoys 0x3350,keyboard 0x3350,usage=0xFF00:2 || return 1
  [ "$(ls /sys/class/hidraw | wc -l)" -eq 2 ] || { note "decoy nodes: $(ls /sys/class/hidraw)"; return 1; }
  run "$work/out" halvik-updater-cli devices
  expect_rc 1 && expect_exact "No headset connected."
}
case_decoys
report "enumeration passes over a keyboard and a vendor device of another usage" $?

# --- each family: devices, info, flash with a renumbered node, set-language ---
family() { # LABEL PRODUCT NAME IMAGE
  label=$1 product=$2 model=$3 image=$4
  plug headset "$product,version=1.0.0build1,restart=2s" || {
    report "$label: the headset appears beside the decoys" 1
    return
  }
  run "$work/out" halvik-updater-cli devices
  expect_rc 0 && expect_exact "$product  $model  $(node_of headset)"
  report "$label: devices lists the headset beside the decoys" $?

  run "$work/out" halvik-updater-cli info
  expect_rc 0 && expect_line "^Product ID: *$product$" && expect_line "^Firmware version: *v1.0.0build1$"
  report "$label: info" $?

  # Someone holding the old node open keeps its number taken, so the headset coming back
  # after its restart must take another.
  before=$(node_of headset)
  exec 3<"$before"
  run "$work/out" halvik-updater-cli flash "$image" --expect-version 1.1.0build4
  exec 3<&-
  after=$(node_of headset)
  expect_rc 0 && expect_line "^Firmware version verified: *v1.1.0build4$" &&
    { [ "$after" != "$before" ] || { note "node stayed $before"; false; }; } &&
    { grep -q "left the bus" "$work/headset.log" || { note "the headset never left the bus"; false; }; }
  report "$label: flash, the restart renumbers the node ($before, then $after)" $?

  # Voice-prompt languages are switched on the QCC family; the legacy family has no language
  # commands, and says so.
  run "$work/out" halvik-updater-cli set-language 2
  if [ "$label" = qcc ]; then
    expect_rc 0 && expect_exact "Language 2 sent to the headset."
  else
    expect_rc 1 && expect_exact_line "Error: Unsupported device: $product"
  fi
  report "$label: set-language" $?
  unplug headset
}
family qcc 0x3350 VX-E "$work/qcc.img"
family legacy 0x5410 VX-A "$work/legacy.img"

# --- the headset destroyed in the middle of the transfer, on each family: the flash ends within
# a few seconds of the removal (the legacy family's switch to download mode adds its 5 s wait
# for the restart before the transfer) ---
removal() { # PRODUCT IMAGE SECONDS
  took=""
  plug gone "$1,remove-at-block=5" || return 1
  start=$(date +%s)
  run "$work/out" halvik-updater-cli flash "$2"
  took=$(($(date +%s) - start))
  unplug gone
  expect_rc 1 && expect_exact_line "Error: Device update failed (-1): Device not found" &&
    { [ $took -le "$3" ] || { note "took $took s"; false; }; }
}
removal 0x3350 "$work/qcc-large.img" 10
report "qcc: removal in the middle of the transfer ends the flash with -1 (after ${took:-?} s)" $?
removal 0x5410 "$work/legacy-large.img" 15
report "legacy: removal in the middle of the transfer ends the flash with -1 (after ${took:-?} s)" $?

# --- two processes on one headset: while one installs, the other is refused ---
case_shared() {
  plug shared "0x3350,version=1.0.0build1,restart=1s,latency=50ms" || return 1
  halvik-updater-cli flash "$work/qcc-large.img" --expect-version 1.1.0build4 \
    >"$work/first.out" 2>&1 &
  first=$!
  tries=0
  until grep -q "  Installing .*blocks)" "$work/first.out"; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ] || ! kill -0 $first 2>/dev/null; then
      note "the first updater's transfer did not start"
      show "$work/first.out"
      kill $first 2>/dev/null
      unplug shared
      return 1
    fi
    sleep 0.1
  done
  run "$work/out" halvik-updater-cli info
  wait $first
  first_rc=$?
  unplug shared
  expect_rc 1 &&
    expect_exact_line "Error: Another updater is using the headset. Please try again when it has finished." &&
    { out="$work/first.out" rc=$first_rc && expect_rc 0 && expect_line "^Firmware version verified: *v1.1.0build4$"; }
}
case_shared
report "two processes on one headset: the second is refused, the first's installation completes" $?

# --- a node the user may not open (no udev rule: devtmpfs makes it root's, mode 600) ---
case_unprivileged() {
  plug locked 0x3350 || return 1
  node=$(node_of locked)
  run "$work/out" su rider -c "XDG_RUNTIME_DIR=/tmp/rider/run HOME=/tmp/rider halvik-updater-cli info"
  unplug locked
  expect_rc 1 &&
    expect_exact_line "Error: The headset was found on $node but cannot be opened: permission denied. Install packaging/udev/70-halvik-headsets.rules in /etc/udev/rules.d/, then unplug the headset and plug it in again."
}
case_unprivileged
report "an unprivileged user is told the node refuses them and how to fix it" $?

# --- two headsets at once ---
case_two() {
  plug two 0x3350 0x5410 || return 1
  run "$work/out" halvik-updater-cli devices
  unplug two
  expect_rc 0 && expect_line "^0x3350  VX-E  /dev/hidraw[0-9]*$" &&
    expect_line "^0x5410  VX-A  /dev/hidraw[0-9]*$"
}
case_two
report "two headsets at once: devices lists both" $?

unplug decoys
echo "$passed passed, $failed failed"
