#!/bin/bash
# Peak memory of a window after it has made sounds: starts the program cold, waits for its window and
# the first level, taps the level's middle shape four times (each tap turns it, with its sound), waits,
# then reads the peak and current resident size and whether a sound thread was ever started.
# usage: played_memory.sh LABEL RUNS cmd [args...]     (DISPLAY: an Xvfb of 1080 x 1920)
#   e.g. played_memory.sh now 5 build/release/src/app/tether --data-dir /tmp/pm
# A program without taps to take (the bare GL window) is measured the same way: the taps go nowhere.
# Results in /tmp/perf/LABEL/played.txt; run as root for drop_caches.
LABEL=$1; RUNS=$2; shift 2
OUT=/tmp/perf/$LABEL; mkdir -p "$OUT"
printf "run vmhwm_kB vmrss_kB threads\n" > "$OUT/played.txt"
for r in $(seq 1 "$RUNS"); do
  for a in "$@"; do case $a in /tmp/pm*) rm -rf "$a";; esac; done
  sync; echo 3 > /proc/sys/vm/drop_caches; sleep 1
  "$@" > "$OUT/played$r.log" 2>&1 &
  PID=$!
  until WID=$(xdotool search --onlyvisible --pid $PID 2>/dev/null | head -1) && [ -n "$WID" ]; do sleep 0.01; done
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  # The first level's middle shape: 0.5 of the width, 0.42 of the height from the top.
  for t in 1 2 3 4; do
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 42 / 100)) click 1; sleep 0.7
  done
  sleep 3
  hwm=$(awk '/VmHWM/{print $2}' /proc/$PID/status); rss=$(awk '/VmRSS/{print $2}' /proc/$PID/status)
  threads=$(cat /proc/$PID/task/*/comm | sort | uniq -c | awk '{printf "%s%s*%s", (NR>1?",":""), $2, $1}')
  kill $PID; wait $PID 2>/dev/null
  printf "%s %s %s %s\n" "$r" "$hwm" "$rss" "$threads" >> "$OUT/played.txt"
  sleep 1
done
cat "$OUT/played.txt"
