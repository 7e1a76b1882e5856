#!/usr/bin/env bash
# Drives the real hoehe, hoehe2 and nivello programs from outside, as a user would, with xdotool
# under the display of the test run, and checks every file they write byte for byte.
#   drive_programs.sh HOEHE HOEHE2 NIVELLO [TOOLS_DIR]
# With TOOLS_DIR the script runs itself under a private display of TOOLS_DIR/with-display, so
# that windows of tests running in parallel cannot take the keyboard focus from it.
# Exit 77 (skipped) without a display or without xdotool.
set -u
hoehe=$1 hoehe2=$2 nivello=$3
if [ $# -ge 4 ] && [ -z "${DRIVE_PRIVATE_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  DRIVE_PRIVATE_DISPLAY=1 exec bash "$4/with-display" -t 100 bash "$0" "$1" "$2" "$3"
fi
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1 || exit 77
xdotool getdisplaygeometry >/dev/null 2>&1 || exit 77

work=$(mktemp -d "${TMPDIR:-/tmp}/drive-heights.XXXXXX") || exit 1
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# put FILE TEXT...: writes the printf expansion of TEXT to FILE (directories made on the way).
put() { local f=$1; shift; mkdir -p "$(dirname "$f")"; printf "$@" >"$f"; }

# expect FILE TEXT...: FILE must hold exactly the printf expansion of TEXT.
expect() {
  local f=$1; shift
  printf "$@" >"$work/want"
  if [ ! -f "$f" ]; then fail "$f missing"; return; fi
  cmp -s "$work/want" "$f" || { fail "$f differs"; diff "$work/want" "$f" | head -5; }
}

control() {  # control FILE LINE26: a control file of 28 lines
  local i; mkdir -p "$(dirname "$1")"
  for i in $(seq 1 28); do
    if [ "$i" = 26 ]; then echo "$2"; else echo "control line $i"; fi
  done >"$1"
}

# wait_window CLASS: the id of the first visible window of the program, bounded to 30 s.
wait_window() {
  local w i
  for i in $(seq 300); do
    w=$(xdotool search --onlyvisible --class "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_gone WID: until that window is gone or unmapped, bounded to 30 s.
wait_gone() {
  local i
  for i in $(seq 300); do
    xdotool search --onlyvisible --class "$2" 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# finish: waits (bounded) for the program started last and sets $status.
finish() {
  local i
  for i in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill "$pid"; status=timeout; else wait "$pid"; status=$?; fi
  pid=
}

# answer CLASS TEXT KEYS...: types TEXT over the entry of the visible prompt and presses KEYS.
answer() {
  local class=$1 text=$2 wid; shift 2
  wid=$(wait_window "$class") || { fail "no prompt window of $class"; return 1; }
  xdotool windowfocus --sync "$wid"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 -- "$text"
  xdotool key --delay 50 "$@"
  wait_gone "$wid" "$class" || fail "prompt of $class stayed open"
}

# 1. hoehe: the first point's height comes from line 26, the second point's difference is asked
#    (Return); 12_05 has no control file, so its first point is asked (Tab to the button, space).
c=$work/hoehe
control "$c/0_00/1.ctl" "1 25.0 Hz 12.5 cm"
put "$c/0_00/1.vel" 'Time Sample Status Vx Vy Vz\n0.02\t1\t0\t1.5\t-2\t0.25\n0.06\t2\t0\t1\t1\t1'
control "$c/0_00/2.ctl" "1"
put "$c/0_00/2.vel" 'Mehr als 10 %% interpoliert\n0.02\t0\t0\t5\t6\t7\n'
put "$c/12_05/1.vel" '\n0.02\t0\t0\t1\t1\t1\n'
"$hoehe" "$c" >"$work/out" 2>&1 &
pid=$!
answer hoehe 5 Return
answer hoehe 3.25 Tab space
finish
[ "$status" = 0 ] || fail "hoehe ended with $status: $(cat "$work/out")"
expect "$c/0_00/1.mp" '0.020000\t0.000000\t12.500000\t1.500000\t-2.000000\t0.250000\n'
expect "$c/0_00/2.mp" '0.020000\t0.000000\t17.500000\t5.000000\t6.000000\t7.000000\n'
expect "$c/12_05/1.mp" '0.020000\t0.120500\t3.250000\t1.000000\t1.000000\t1.000000\n'

# 2. hoehe with every height in the control files asks nothing and needs no display at all.
c=$work/hoehe-quiet
control "$c/3_17/1.ctl" "2 50 Hz 7.75 cm"
put "$c/3_17/1.vel" '1234.56\t0\t0\t0.5\t0.25\t0.125\n'
env -u DISPLAY "$hoehe" "$c" >"$work/out" 2>&1
status=$?
[ "$status" = 0 ] || fail "hoehe without display ended with $status: $(cat "$work/out")"
expect "$c/3_17/1.mp" '1234.560059\t0.317000\t7.750000\t0.500000\t0.250000\t0.125000\n'

# 2b. Without a display a needed prompt cannot be shown: status 1 and a message; the point
#     written before stays, the point that needed the prompt keeps its old file.
c=$work/hoehe-nodisplay
control "$c/3_17/1.ctl" "2 50 Hz 7.75 cm"
put "$c/3_17/1.vel" '0.5\t0\t0\t1\t1\t1\n'
put "$c/3_17/2.vel" '0.5\t0\t0\t1\t1\t1\n'
put "$c/3_17/2.mp" 'earlier run\n'
env -u DISPLAY "$hoehe" "$c" >"$work/out" 2>&1
status=$?
[ "$status" = 1 ] || fail "hoehe without display for a prompt ended with $status"
expect "$work/out" 'Das Eingabefenster kann nicht geoeffnet werden (keine Anzeige)\nKeine Hoehe fuer Messpunkt 3_17  2.Pkt. angegeben, Abbruch; %s/3_17/2.mp bleibt unveraendert\n' "$c"
expect "$c/3_17/1.mp" '0.500000\t0.317000\t7.750000\t1.000000\t1.000000\t1.000000\n'
expect "$c/3_17/2.mp" 'earlier run\n'

# 3. hoehe2 asks for every point; the first of a lamella replaces the height, later ones add.
c=$work/hoehe2
put "$c/0_00/1_Probe_1_(A820).vel" '\n1\t2\t3\t90\t90\t90\n4\t5\t6\t90\t90\t90\n'
put "$c/0_00/2_Probe_1_(A820).vel" '7\t8\t9\t90\t90\t90\n'
put "$c/12_05/1_Probe_1_(A820).vel" '1\t1\t1\t90\t90\t90\n'
"$hoehe2" "$c" >"$work/out" 2>&1 &
pid=$!
answer hoehe2 10 Return
answer hoehe2 2.5 Return
answer hoehe2 4 Tab space
finish
[ "$status" = 0 ] || fail "hoehe2 ended with $status: $(cat "$work/out")"
expect "$c/0_00/1.mp" '0.020000\t0.000000\t10.000000\t1.000000\t2.000000\t3.000000\n0.060000\t0.000000\t10.000000\t4.000000\t5.000000\t6.000000\n'
expect "$c/0_00/2.mp" '0.020000\t0.000000\t12.500000\t7.000000\t8.000000\t9.000000\n'
expect "$c/12_05/1.mp" '0.020000\t12.050000\t4.000000\t1.000000\t1.000000\t1.000000\n'

# 4. nivello: the height cell of the second row is changed to 12.5 and the table saved; the
#    first row is saved unchanged; lamella 25_00 is not part of the table.
c=$work/nivello
put "$c/0_00/1.mp" '0.020000\t0.000000\t15.000000\t1.000000\t2.000000\t3.000000\n0.060000\t0.000000\t15.000000\t4.000000\t5.000000\t6.000000\n'
put "$c/0_00/2.mp" '0.020000\t0.000000\t17.500000\t1.000000\t1.000000\t1.000000\n'
put "$c/25_00/1.mp" '0.020000\t0.250000\t30.500000\t1.000000\t1.000000\t1.000000\n'
"$nivello" "$c" >"$work/out" 2>&1 &
pid=$!
if wid=$(wait_window nivello); then
  xdotool windowfocus --sync "$wid"
  # Focus starts in the first cell; Tab walks the cells row by row, then reaches the button.
  xdotool key --delay 50 Tab Tab Tab Tab Tab
  xdotool type --delay 20 -- 12.5
  xdotool key --delay 50 Tab Return
else
  fail "no nivello window"
fi
finish
[ "$status" = 0 ] || fail "nivello ended with $status: $(cat "$work/out")"
expect "$c/0_00/1.mp" '0.020000\t0.000000\t15.000000\t1.000000\t2.000000\t3.000000\n0.060000\t0.000000\t15.000000\t4.000000\t5.000000\t6.000000\n'
expect "$c/0_00/2.mp" '0.020000\t0.000000\t12.500000\t1.000000\t1.000000\t1.000000\n'
expect "$c/25_00/1.mp" '0.020000\t0.250000\t30.500000\t1.000000\t1.000000\t1.000000\n'
ls -A "$c/0_00" | grep -v '^[12]\.mp$' && fail "files left beside the point files"

# 5. Under a German desktop locale numbers keep their decimal point: the height typed into
#    hoehe2's prompt, the cells nivello shows and reads back. nivello keeps a point file whose
#    first line yields no height as it was (its cell is empty), header and unterminated last
#    line included.
c=$work/german
put "$c/0_00/1_Probe_1_(A820).vel" '\n1\t2\t3\t90\t90\t90\n'
LC_ALL=de_DE.UTF-8 LANGUAGE= "$hoehe2" "$c" >"$work/out" 2>&1 &
pid=$!
answer hoehe2 2.5 Return
finish
[ "$status" = 0 ] || fail "hoehe2 under de_DE ended with $status: $(cat "$work/out")"
expect "$c/0_00/1.mp" '0.020000\t0.000000\t2.500000\t1.000000\t2.000000\t3.000000\n'
put "$c/0_00/1.mp" '0.020000\t0.000000\t15.500000\t1.000000\t2.000000\t3.000000\n'
put "$c/0_00/2.mp" '0.020000\t0.000000\t17.250000\t1.000000\t1.000000\t1.000000\n'
put "$c/0_00/3.mp" 'Zeit y z vx vy vz\n0.02 0 9 1 1 1\n0.06 0 9 1 1'
LC_ALL=de_DE.UTF-8 LANGUAGE= "$nivello" "$c" >"$work/out" 2>&1 &
pid=$!
if wid=$(wait_window nivello); then
  xdotool windowfocus --sync "$wid"
  xdotool key --delay 50 Tab Tab Tab Tab Tab
  xdotool type --delay 20 -- 12.75
  xdotool key --delay 50 Tab Tab Tab Tab Return
else
  fail "no nivello window under de_DE"
fi
finish
[ "$status" = 0 ] || fail "nivello under de_DE ended with $status: $(cat "$work/out")"
expect "$c/0_00/1.mp" '0.020000\t0.000000\t15.500000\t1.000000\t2.000000\t3.000000\n'
expect "$c/0_00/2.mp" '0.020000\t0.000000\t12.750000\t1.000000\t1.000000\t1.000000\n'
expect "$c/0_00/3.mp" 'Zeit y z vx vy vz\n0.02 0 9 1 1 1\n0.06 0 9 1 1'

# 6. A campaign directory that does not exist or is a file: one line naming it, status 1.
put "$work/plain" 'not a campaign\n'
for prog in "$hoehe" "$hoehe2" "$nivello"; do
  for dir in "$work/missing" "$work/plain"; do
    "$prog" "$dir" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "$(basename "$prog") $dir ended with $status"
    [ ! -s "$work/out" ] || fail "$(basename "$prog") $dir wrote on standard output"
    if [ "$dir" = "$work/missing" ]; then why='No such file or directory'; else why='Not a directory'; fi
    expect "$work/err" 'Messkampagnenverzeichnis %s kann nicht geoeffnet werden: %s\n' "$dir" "$why"
  done
done
[ ! -e "$work/missing" ] || fail "a missing campaign directory was created"
expect "$work/plain" 'not a campaign\n'

[ "$failures" = 0 ] && echo "all scenarios passed"
[ "$failures" = 0 ]
