#!/usr/bin/env bash
# The real window programs given an argument in the window toolkit's own option syntax: a
# campaign directory named "--gtk-module=<absolute path of a shared object>". The object leaves
# a marker file when loaded; no program may load it. As a control, the same object named in
# GTK_MODULES (which the toolkit honours by design) must leave its marker, so the test can see a
# load at all.
#   window_programs_arguments.sh MODULE MORV MORV2 NIVELLO HOEHE HOEHE2 SPIKO2
# Exit 77 (skipped) without a display or without xdotool.
set -u
module=$(readlink -f "$1")
shift
progs=()
for p in "$@"; do progs+=("$(readlink -f "$p")"); done
[ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null 2>&1 || exit 77
xdotool getdisplaygeometry >/dev/null 2>&1 || exit 77

work=$(mktemp -d "${TMPDIR:-/tmp}/window-args.XXXXXX") || exit 1
pgid=
cleanup() {
  [ -n "$pgid" ] && kill -- "-$pgid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cp "$module" "$work/module.so"
arg="--gtk-module=$work/module.so"
cd "$work" || exit 1

# A campaign under the relative path "$arg" on which each program opens a window.
camp="./$arg"
mkdir -p "$camp/0_00"
printf '0.5\t0\t0\t1\t1\t1\n' >"$camp/0_00/1.vel"                      # hoehe asks (no .ctl)
printf '\n1\t2\t3\t90\t90\t90\n' >"$camp/0_00/1_Probe_1_(A820).vel"    # hoehe2 always asks
printf '0_00\t3\t1\n' >"$camp/SPIKOdaten.txt"                           # spiko2: point 3, vx
awk 'BEGIN { print "vx vy vz cx cy cz";
             for (i = 1; i <= 200; i++) printf "%f\t1\t-0.5\t90\t90\t90\n", 20 + 2 * sin(i / 20) }' \
  >"$camp/0_00/3_Probe_1_(A820).vel"

# run NAME PROGRAM MARKER [ENV...] -- ARGS: starts the program in a session of its own, waits
# (bounded) for a visible window of it, stops it. Sets $shown.
run() {
  local name=$1 prog=$2 marker=$3 i wid
  shift 3
  local envs=()
  while [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  rm -f "$marker"
  env -u GTK_MODULES KAVO_MARKER_FILE="$marker" "${envs[@]}" setsid "$prog" "$@" \
    >"$work/out.$name" 2>&1 &
  local pid=$!
  pgid=$pid
  shown=no
  for i in $(seq 150); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$wid" ] && { shown=yes; break; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -- "-$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pgid=
}

names=(morv morv2 nivello hoehe hoehe2 spiko2)
for i in "${!names[@]}"; do
  name=${names[$i]}
  prog=${progs[$i]}
  # The attack: the outside argument as given.
  run "$name" "$prog" "$work/marker.$name" -- "$arg"
  [ "$shown" = yes ] || fail "$name showed no window: $(head -3 "$work/out.$name")"
  [ ! -e "$work/marker.$name" ] || fail "$name loaded the shared object named by its argument"
  # The control: the same object named in the environment is loaded.
  run "$name" "$prog" "$work/control.$name" GTK_MODULES="$work/module.so" -- "$camp"
  [ -e "$work/control.$name" ] || fail "$name: the marker object leaves no marker even from GTK_MODULES"
done

[ "$failures" = 0 ] && echo "no program acted on a toolkit option in its arguments"
[ "$failures" = 0 ]
