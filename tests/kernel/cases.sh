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
  # Emptied first: the redirection below truncates the log only once the child runs, and a
  # log of an earlier headset of this name would otherwise satisfy the wait at once.
  : >"$work/$name.log"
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
# The node NAME's headset is on now; with several in one NAME, the node of headset I (from 1).
node_of() {
  if [ -n "$2" ]; then
    grep "^#$2 .* on /dev/hidraw" "$work/$1.log" | sed -n 's/.* on //p' | tail -n1
  else
    grep " on /dev/hidraw" "$work/$1.log" | sed -n 's/.* on //p' | tail -n1
  fi
}
# A field (HID_UNIQ, HID_PHYS) of the uevent of NODE's HID device, as the kernel gives it.
uevent_of() {
  sed -n "s/^$2=//p" "/sys/class/hidraw/${1#/dev/}/device/uevent"
}
# One line per node of the listed NAMEs: the identity the kernel gave each headset.
identities() {
  for n in "$@"; do
    for node in $(grep -o ' on /dev/hidraw[0-9]*$' "$work/$n.log" | sed 's/ on //' | sort -u); do
      [ -e "/sys/class/hidraw/${node#/dev/}" ] || continue
      echo "== identity: $node uniq=$(uevent_of "$node" HID_UNIQ) phys=$(uevent_of "$node" HID_PHYS)"
    done
  done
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
  node=$(node_of headset)
  run "$work/out" halvik-updater-cli devices
  expect_rc 0 && expect_exact "$product  $model  $node  serial $(uevent_of "$node" HID_UNIQ)"
  report "$label: devices lists the headset beside the decoys, with its serial number" $?
  identities headset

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
  expect_rc 0 && expect_line "^0x3350  VX-E  /dev/hidraw[0-9]*  serial VH[0-9]*-1$" &&
    expect_line "^0x5410  VX-A  /dev/hidraw[0-9]*  serial VH[0-9]*-2$"
}
case_two
report "two headsets at once: devices lists both" $?

# --- the bench: several headsets, each known by its identity ---

# wait_for_line FILE PATTERN: until FILE has a line matching PATTERN (30 s at most).
wait_for_line() {
  tries=0
  until grep -q "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -gt 300 ] && return 1
    sleep 0.1
  done
}
# installed SERIAL VERSION: the headset with that serial number reads back version VERSION.
installed() {
  run "$work/readback" halvik-updater-cli --device "$1" info
  grep -qx "Firmware version: *v$2" "$work/readback" && return 0
  note "$1 does not read back v$2:"
  show "$work/readback"
  return 1
}

# The neighbour plugged in first leaves during the transfer: the headset restarts onto the
# neighbour's old node and is verified there, in about the time of one alone.
case_neighbour_leaves() {
  plug neighbour "0x3350,serial=NEIGHBOUR" || return 1
  plug chosen "0x3350,version=1.0.0build1,restart=2s,latency=20ms,serial=CHOSEN" || return 1
  neighbour_node=$(node_of neighbour)
  before=$(node_of chosen)
  start=$(date +%s)
  halvik-updater-cli --device CHOSEN flash "$work/qcc-large.img" --expect-version 1.1.0build4 \
    >"$work/chosen.out" 2>&1 &
  flashing=$!
  wait_for_line "$work/chosen.out" "  Installing .*blocks)" || note "the transfer did not start"
  unplug neighbour
  wait $flashing
  rc=$?
  took=$(($(date +%s) - start))
  out="$work/chosen.out"
  after=$(node_of chosen)
  expect_rc 0 && expect_line "^Firmware version verified: *v1.1.0build4$" &&
    { [ "$after" = "$neighbour_node" ] || { note "came back on $after, not $neighbour_node"; false; }; } &&
    installed CHOSEN 1.1.0build4
  status=$?
  note "neighbour on $neighbour_node, headset on $before, then $after; ${took} s"
  unplug chosen
  return $status
}
case_neighbour_leaves
report "the neighbour leaves during the transfer: the headset restarts on its node and is verified (${took:-?} s)" $?

halvik-image create "$work/e1.img" --format 2 --product 0x3350 --section-fill 6K \
  --firmware-version 1.1.0build11 >/dev/null
halvik-image create "$work/e2.img" --format 2 --product 0x3350 --section-fill 6K \
  --firmware-version 1.1.0build12 >/dev/null
halvik-image create "$work/a1.img" --format 1 --section-fill 6K --section-fill 2K \
  --firmware-version 1.1.0build13 >/dev/null
halvik-image create "$work/a2.img" --format 1 --section-fill 6K --section-fill 2K \
  --firmware-version 1.1.0build14 >/dev/null

# Four headsets, two of each family, each flashed with its own image by its own process.
case_four_processes() {
  plug bench "0x3350,restart=2s,serial=BENCH-E1" "0x3350,restart=2s,serial=BENCH-E2" \
    "0x5410,restart=2s,serial=BENCH-A1" "0x5410,restart=2s,serial=BENCH-A2" || return 1
  identities bench
  start=$(date +%s)
  for job in E1:e1:11 E2:e2:12 A1:a1:13 A2:a2:14; do
    serial=BENCH-${job%%:*} rest=${job#*:}
    halvik-updater-cli --device "$serial" flash "$work/${rest%%:*}.img" \
      --expect-version "1.1.0build${rest#*:}" >"$work/$serial.out" 2>&1 &
    eval "job_${job%%:*}=$!"
  done
  status=0
  for job in E1:11 E2:12 A1:13 A2:14; do
    eval "wait \$job_${job%%:*}"
    rc=$?
    out="$work/BENCH-${job%%:*}.out"
    expect_rc 0 && expect_line "^Firmware version verified: *v1.1.0build${job#*:}$" || status=1
  done
  took4=$(($(date +%s) - start))
  for job in E1:11 E2:12 A1:13 A2:14; do
    installed "BENCH-${job%%:*}" "1.1.0build${job#*:}" || status=1
  done
  unplug bench
  return $status
}
case_four_processes
report "four headsets by four processes: each verified carrying its own image (${took4:-?} s)" $?

# The same bench at once with update --all, from the demo server (flash --all runs the same
# children; its own cases are the command-line tool's tests).
case_all() {
  plug all "0x3350,restart=2s,serial=ALL-E1" "0x3350,restart=2s,serial=ALL-E2" \
    "0x5410,restart=2s,serial=ALL-A1" "0x5410,restart=2s,serial=ALL-A2" || return 1
  halvik-updater-cli serve-demo --port 0 >"$work/demo.out" 2>&1 &
  demo=$!
  status=0
  if wait_for_line "$work/demo.out" "export HALVIK_UPDATER_SERVER="; then
    HALVIK_UPDATER_SERVER=$(sed -n 's/^ *export HALVIK_UPDATER_SERVER=//p' "$work/demo.out")
    export HALVIK_UPDATER_SERVER
    start=$(date +%s)
    run "$work/out" halvik-updater-cli update --all
    unset HALVIK_UPDATER_SERVER
    tookall=$(($(date +%s) - start))
    expect_rc 0 && expect_line "^serial ALL-E1 .* v1.0.0build1  1.1.0  *verified$" &&
      expect_line "^serial ALL-A2 .* v1.0.0build1  1.1.0  *verified$" || status=1
    for s in E1 E2 A1 A2; do installed "ALL-$s" 1.1.0build4 || status=1; done
  else
    note "the demo server did not start"
    show "$work/demo.out"
    status=1
  fi
  kill $demo
  unplug all
  return $status
}
case_all
report "the bench with update --all: four headsets verified, each read back (${tookall:-?} s)" $?

# Without serial numbers the port path tells headsets apart; two on one port cannot be.
case_no_serials() {
  plug ports "0x3350,restart=2s,serial=,port=usb-0000:00:14.0-1/input3" \
    "0x3350,restart=2s,serial=,port=usb-0000:00:14.0-2/input3" || return 1
  identities ports
  status=0
  halvik-updater-cli --device usb-0000:00:14.0-1/input3 flash "$work/e1.img" \
    --expect-version 1.1.0build11 >"$work/port1.out" 2>&1 &
  first=$!
  halvik-updater-cli --device usb-0000:00:14.0-2/input3 flash "$work/e2.img" \
    --expect-version 1.1.0build12 >"$work/port2.out" 2>&1 &
  wait $!
  rc=$? out="$work/port2.out"
  expect_rc 0 || status=1
  wait $first
  rc=$? out="$work/port1.out"
  expect_rc 0 || status=1
  installed usb-0000:00:14.0-1/input3 1.1.0build11 && installed usb-0000:00:14.0-2/input3 1.1.0build12 || status=1
  unplug ports
  return $status
}
case_no_serials
report "two headsets without serial numbers on distinct ports: each verified with its own image" $?

case_indistinct() {
  plug twins "0x3350,serial=,port=usb-0000:00:14.0-4/input3" \
    "0x3350,serial=,port=usb-0000:00:14.0-4/input3" || return 1
  run "$work/out" halvik-updater-cli --device "$(node_of twins 2)" flash "$work/e1.img"
  unplug twins
  expect_rc 1 && expect_line "^These headsets cannot be told apart (neither has a serial number and both are on port usb-0000:00:14.0-4/input3)"
}
case_indistinct
report "two headsets that cannot be told apart: refused with the reason" $?

unplug decoys
echo "$passed passed, $failed failed"
