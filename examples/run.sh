#!/usr/bin/env bash
# Runs kavo on the bundled bromide tracer study and plots the breakthrough curves.
#   examples/run.sh OUTPUT_DIR [KAVO_PROGRAM]
# Copies examples/tracer into OUTPUT_DIR (emptied first), runs kavo there and, when gnuplot is
# installed, draws the simulated concentrations at the four sampling sites together with the
# samples of the data file into OUTPUT_DIR/breakthrough.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: examples/run.sh OUTPUT_DIR [KAVO_PROGRAM]}
kavo=${2:-"$here/../build/bin/kavo"}
[ -x "$kavo" ] || { echo "kavo program not found: $kavo" >&2; exit 1; }
kavo=$(cd "$(dirname "$kavo")" && pwd)/$(basename "$kavo")

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.inp "$out"/*.out "$out"/breakthrough.png "$out"/observed.dat
cp "$here"/tracer/*.inp "$out"/

status=0
(cd "$out" && "$kavo") || status=$?
if [ "$status" -ne 0 ]; then
  echo "kavo ended with status $status; see $out/echo.out" >&2
  exit "$status"
fi
echo "kavo run finished in $out"
echo "  echo of all input:           $out/echo.out"
echo "  simulated concentrations:    $out/bromide.out (time [hr], sites S1 to S4 [mg/L])"
echo "  parameter estimates:         $out/estimates.out"
echo "  estimation report:           $out/estimation_report.out"

if ! command -v gnuplot >/dev/null 2>&1; then
  echo "gnuplot not installed: no plot drawn"
  exit 0
fi

# The samples of the data file as "site time concentration", one block per site.
awk 'BEGIN { site = 0; left = 0 }
     /^#/ { next }
     left == 0 { site++; left = substr($0, 1, 5) + 0; if (site > 1) print "\n"; next }
     { print site, substr($0, 1, 15) + 0, substr($0, 16, 15) + 0; left-- }' \
  "$out/observed.inp" > "$out/observed.dat"

gnuplot <<PLOT
set terminal pngcairo size 1000,620 font "sans,11"
set output "$out/breakthrough.png"
set title "Steinbach bromide injection: simulated breakthrough curves at the sampling sites"
set xlabel "Time since start [h]"
set ylabel "Bromide concentration [mg/L]"
set key outside right top
set grid
set xrange [0:8]
set yrange [-0.5:13.5]
plot "$out/bromide.out" using 1:2 with lines lw 2 lc rgb "#1b9e77" title "S1, 100 m (simulated)", \
     "$out/bromide.out" using 1:3 with lines lw 2 lc rgb "#d95f02" title "S2, 350 m (simulated)", \
     "$out/bromide.out" using 1:4 with lines lw 2 lc rgb "#7570b3" title "S3, 600 m (simulated)", \
     "$out/bromide.out" using 1:5 with lines lw 2 lc rgb "#e7298a" title "S4, 850 m (simulated)", \
     "$out/observed.dat" index 0 using 2:3 with points pt 7 ps 0.6 lc rgb "#1b9e77" title "S1 samples", \
     "$out/observed.dat" index 1 using 2:3 with points pt 7 ps 0.6 lc rgb "#d95f02" title "S2 samples", \
     "$out/observed.dat" index 2 using 2:3 with points pt 7 ps 0.6 lc rgb "#7570b3" title "S3 samples", \
     "$out/observed.dat" index 3 using 2:3 with points pt 7 ps 0.6 lc rgb "#e7298a" title "S4 samples"
PLOT
echo "  breakthrough curves:         $out/breakthrough.png"
