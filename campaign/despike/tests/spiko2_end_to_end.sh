#!/usr/bin/env bash
# The review despiker as a user runs it: the real binary under the display, driven by keyboard
# through xdotool, the real gnuplot drawing the four plots. Exit 77 (skip) without a display or
# without xdotool / gnuplot.
set -u
prog=$1
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null && command -v gnuplot >/dev/null || { echo "no xdotool or gnuplot"; exit 77; }

tmp=$(mktemp -d)
pgid=""
cleanup() {
  # spiko2 runs in its own session; gnuplot's plot windows stay in that process group.
  [ -n "$pgid" ] && kill -- "-$pgid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

camp="$tmp/Hellbach/adv/200101_I4"
mkdir -p "$camp/0_00"
printf '0_00\t3\t1\n' > "$camp/SPIKOdaten.txt"
probe="$camp/0_00/3_Probe_1_(A820).vel"
{
  echo "vx vy vz cx cy cz"
  awk 'BEGIN { for (i = 1; i <= 300; i++) printf "%f\t%f\t%f\t%f\t%f\t%f\n", 20 + 2 * sin(i / 20), 1 + cos(i / 15), -0.5, (i == 150 ? 40 : 90), 90, 90 }'
} > "$probe"
expected_rows=300

# In a session of its own (its pid is the group id), so that the plot windows can be stopped.
setsid "$prog" "$camp" > "$tmp/out.txt" 2>&1 &
pid=$!
pgid=$pid

wid=""
for _ in $(seq 200); do
  wid=$(xdotool search --onlyvisible --pid "$pid" --name '^spiko2$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "window did not appear"; cat "$tmp/out.txt"; exit 1; }

# Four plot scripts were run by gnuplot before the window came up; their files are in place.
for f in SPIKO_1.plt SPIKO_2.plt SPIKO_3.plt SPIKO_4.plt u_du.plt ut_datei.plt; do
  [ -f "$camp/$f" ] || { echo "missing $f"; exit 1; }
done

# Click by position relative to the window's edges: button_SPIKO_Ende is the last button of the
# left column (border 10), button_Speichern_Spike the last one of the right column.
xdotool windowraise "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove $((X + 22)) $((Y + HEIGHT - 24)) click 1
# The save button turns sensitive with that click; press it until the program ends.
for _ in $(seq 50); do
  sleep 0.1
  kill -0 "$pid" 2>/dev/null || break
  xdotool mousemove $((X + WIDTH - 40)) $((Y + HEIGHT - 24)) click 1
done

for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "spiko2 did not end"
  import -window root "$tmp/shot.png" 2>/dev/null && cp "$tmp/shot.png" /tmp/spiko2_end_to_end.png
  exit 1
fi
wait "$pid"
status=$?
[ "$status" = 0 ] || { echo "exit status $status"; cat "$tmp/out.txt"; exit 1; }

first=$(head -1 "$probe")
[ -z "$first" ] || { echo "first line: $first"; exit 1; }
rows=$(tail -n +2 "$probe" | awk 'NF == 6' | wc -l)
[ "$rows" = "$expected_rows" ] || { echo "rows: $rows"; exit 1; }
[ -f "$probe.orig" ] || { echo "raw probe file not kept"; exit 1; }
ls "$camp"/*.plt >/dev/null 2>&1 && { echo "plot files left"; exit 1; }
# Sample 150 (correlation 40) was not detected: the user finished before any detection pass.
line150=$(sed -n 151p "$probe" | cut -f1)
orig150=$(sed -n 151p "$probe.orig" | cut -f1)
[ "$line150" = "$orig150" ] || { echo "sample 150 changed"; exit 1; }
# gnuplot accepted all four scripts.
if grep -q -e 'unexpected' -e 'unrecognized' -e 'undefined' "$tmp/out.txt"; then
  echo "gnuplot complained:"; cat "$tmp/out.txt"; exit 1
fi
echo "ok"
