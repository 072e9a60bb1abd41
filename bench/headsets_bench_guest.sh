#!/bin/sh
# The guest half of bench/headsets_bench.sh, run as root by scripts/kernel-test: four virtual
# headsets on uhid (two of each family), each flashed with its own image by its own process,
# four at once and each alone, for ROUNDS rounds. Every image carries its own version, so the
# versions read back name the headset each installation landed on. Prints "== bench" lines,
# then "1 passed, 0 failed" when every installation verified on its own headset.
rounds=@ROUNDS@
work=/tmp/bench
mkdir -p "$work" /tmp/run
chmod 700 /tmp/run
export HOME=/root XDG_RUNTIME_DIR=/tmp/run LANG=C.UTF-8
headsets="E1:0x3350 E2:0x3350 A1:0x5410 A2:0x5410"

now() { cut -d' ' -f1 /proc/uptime; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

args=""
for h in $headsets; do args="$args --uhid ${h#*:},restart=2s,serial=BENCH-${h%%:*}"; done
# shellcheck disable=SC2086
halvik-virtual-headset $args >"$work/headsets.log" 2>&1 &
headsets_pid=$!
tries=0
until [ "$(grep -c ' on /dev/hidraw' "$work/headsets.log")" -ge 4 ]; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && { echo "== bench: the headsets did not appear"; cat "$work/headsets.log"; exit 1; }
  sleep 0.1
done

# image NAME PRODUCT BUILD: an image of 24 KiB of firmware for that product, version 1.1.0buildBUILD.
image() {
  if [ "$2" = 0x3350 ]; then
    halvik-image create "$work/$1.img" --format 2 --product 0x3350 --section-fill 24K \
      --firmware-version "1.1.0build$3" >/dev/null
  else
    halvik-image create "$work/$1.img" --format 1 --section-fill 24K --section-fill 2K \
      --firmware-version "1.1.0build$3" >/dev/null
  fi
}
# flash HEADSET BUILD: one process installing that headset's image for BUILD.
flash() {
  halvik-updater-cli --device "BENCH-$1" flash "$work/$1-$2.img" --expect-version "1.1.0build$2" \
    >"$work/$1-$2.out" 2>&1
}
# check HEADSET BUILD: counts a verified installation, and one whose version shows on another
# headset.
verified=0
wrong=0
installations=0
check() {
  installations=$((installations + 1))
  grep -qx "Firmware version verified: *v1.1.0build$2" "$work/$1-$2.out" && verified=$((verified + 1))
  for o in $headsets; do
    other=${o%%:*}
    [ "$other" = "$1" ] && continue
    halvik-updater-cli --device "BENCH-$other" info 2>/dev/null |
      grep -qx "Firmware version: *v1.1.0build$2" && wrong=$((wrong + 1))
  done
}

alone_total=0
together_total=0
round=1
while [ $round -le $rounds ]; do
  n=0
  for h in $headsets; do
    n=$((n + 1))
    image "${h%%:*}-$((round * 20 + n))" "${h#*:}" $((round * 20 + n))
    image "${h%%:*}-$((round * 20 + 10 + n))" "${h#*:}" $((round * 20 + 10 + n))
  done
  # Each alone, one after the other: the longest is the one-alone figure.
  longest=0
  n=0
  for h in $headsets; do
    n=$((n + 1))
    start=$(now)
    flash "${h%%:*}" $((round * 20 + n))
    took=$(elapsed "$start" "$(now)")
    check "${h%%:*}" $((round * 20 + n))
    longest=$(awk -v a="$longest" -v b="$took" 'BEGIN { print (b > a ? b : a) }')
    echo "== bench: round $round, BENCH-${h%%:*} alone: $took s"
  done
  # All four at once.
  start=$(now)
  n=0
  pids=""
  for h in $headsets; do
    n=$((n + 1))
    flash "${h%%:*}" $((round * 20 + 10 + n)) &
    pids="$pids $!"
  done
  # shellcheck disable=SC2086
  wait $pids
  together=$(elapsed "$start" "$(now)")
  n=0
  for h in $headsets; do
    n=$((n + 1))
    check "${h%%:*}" $((round * 20 + 10 + n))
  done
  echo "== bench: round $round, four at once: $together s, longest alone: $longest s"
  alone_total=$(awk -v a="$alone_total" -v b="$longest" 'BEGIN { print a + b }')
  together_total=$(awk -v a="$together_total" -v b="$together" 'BEGIN { print a + b }')
  round=$((round + 1))
done
kill $headsets_pid
wait $headsets_pid 2>/dev/null
echo "== bench: rounds $rounds, installations $installations, verified $verified, wrong-headset installs $wrong"
awk -v t="$together_total" -v a="$alone_total" -v r="$rounds" 'BEGIN {
  printf "== bench: four at once %.1f s, one alone %.1f s (means per round), ratio %.2fx\n", t / r, a / r, t / a }'
if [ "$verified" -eq "$installations" ] && [ "$wrong" -eq 0 ]; then
  echo "1 passed, 0 failed"
else
  echo "0 passed, 1 failed"
fi
