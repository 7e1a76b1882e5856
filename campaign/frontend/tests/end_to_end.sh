#!/usr/bin/env bash
# The real front end as a user drives it: keys typed into window_Basis and window_Daten with
# xdotool on an X display, then Grunddaten.txt and SPIKOdaten.txt compared byte for byte and the
# despiker's argument vector checked. Exit 77 (skipped) without a display or xdotool.
#   end_to_end.sh PATH_OF_MORV_OR_MORV2 [TOOLS_DIR]
# With TOOLS_DIR the run gets a display of its own (TOOLS_DIR/with-display), so that windows of
# tests running beside it cannot take the keys.
set -u
morv=$1
if [ $# -ge 2 ] && [ -z "${E2E_OWN_DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "no Xvfb"; exit 77; }
  E2E_OWN_DISPLAY=1 bash "$2/with-display" -t 100 bash "$0" "$morv"
  status=$?
  [ "$status" -eq 125 ] && { echo "no display could be started"; exit 77; }
  exit "$status"
fi
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }
xdotool getmouselocation >/dev/null 2>&1 || { echo "display not usable"; exit 77; }

tmp=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -n "${shot:-}" ] && import -window root "$shot" 2>/dev/null; exit 1; }
shot=${E2E_SCREENSHOT:-}
# The chain is told by the program name: morv starts spiko, morv2 starts spiko2.
case "$(basename "$morv")" in
  morv) title=MORV; despiker=spiko ;;
  morv2) title=morv2; despiker=spiko2 ;;
  *) echo "unknown program $morv"; exit 2 ;;
esac

# Settings from the environment only; a blank and a quote in the roots.
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config"
export CAMPAIGN_MEASUREMENT_ROOT="$tmp/Mess daten 'A'/"
export CAMPAIGN_EVALUATION_ROOT="$tmp/Auswertung/"
export CAMPAIGN_TOOL_DIR="$tmp/tools"
export CAMPAIGN_ANALYSIS_DIR="$tmp/tools"
mkdir -p "$HOME" "$CAMPAIGN_TOOL_DIR"
campaign="${CAMPAIGN_MEASUREMENT_ROOT}Nebel/adv/230517_I2"
mkdir -p "$campaign"
log="$tmp/calls.log"
for p in spiko spiko2; do
  printf '#!/bin/sh\n{ printf "%%s\\n" "$0"; for a in "$@"; do printf "%%s\\n" "$a"; done; } >> "%s"\n' \
    "$log" > "$CAMPAIGN_TOOL_DIR/$p"
  chmod +x "$CAMPAIGN_TOOL_DIR/$p"
done

"$morv" & pid=$!

# The one visible window with the program's title, after window switching too.
visible_window() {
  local w
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_for_file() {
  for _ in $(seq 300); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

wid=$(visible_window) || fail "window_Basis did not appear"
xdotool windowfocus --sync "$wid"
sleep 0.2
# Focus starts in entry_Basispfad; Tab moves on and selects the text of the next entry.
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- '230517'      # entry_Messdatum
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- 'I2'          # entry_StatID
xdotool key --delay 30 Tab Right                                       # radio group: Nebel
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- '0.25'        # entry_dz_Wsp
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- '1.5'         # entry_dy_VP
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- 'abc'         # entry_dy_L: no number
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- '2.75m'       # entry_dy_R
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- '12'          # entry_dz_oMP
xdotool key --delay 30 Tab Return                                      # button_Eingabe_Basis

wait_for_file "$campaign/Grunddaten.txt" || fail "Grunddaten.txt was not written"
printf '%s\t0.250000\t1.500000\t0.000000\t2.750000\t12.000000\n' "$campaign" > "$tmp/expected"
cmp "$tmp/expected" "$campaign/Grunddaten.txt" ||
  { echo "expected:"; cat -A "$tmp/expected"; echo "written:"; cat -A "$campaign/Grunddaten.txt"; fail "Grunddaten.txt differs"; }

# On to window_Daten (the button after "Eingabe"), despiking request for one point.
xdotool key --delay 30 Tab Return
sleep 0.3
wid=$(visible_window) || fail "window_Daten did not appear"
xdotool windowfocus --sync "$wid"
sleep 0.2
xdotool type --delay 20 -- '1_20'                                      # entry_SPIKO_Lamelle
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- '4b'          # entry_SPIKO_Punkt
xdotool key --delay 30 Tab;   xdotool type --delay 20 -- 'v'           # entry_SPIKO_Komp
xdotool key --delay 30 Tab Return                                      # button_StartSPIKO

wait_for_file "$log" || fail "the despiker was not started"
printf '1_20\t4\t2\n' > "$tmp/expected"
cmp "$tmp/expected" "$campaign/SPIKOdaten.txt" || { cat -A "$campaign/SPIKOdaten.txt"; fail "SPIKOdaten.txt differs"; }
printf '%s\n%s\n' "$CAMPAIGN_TOOL_DIR/$despiker" "$campaign" > "$tmp/expected"
cmp "$tmp/expected" "$log" || { cat "$log"; fail "despiker arguments differ"; }

# The quit button ends the program with status 0. From button_StartSPIKO: button_AlleDespiken,
# button_Hoehen, button_Nivello, button_Basis, button_Analyse, button_Ende.
xdotool key --delay 30 Tab Tab Tab Tab Tab Tab Return
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "$title did not end after the quit button"
wait "$pid"; status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "end-to-end run passed"
