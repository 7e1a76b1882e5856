#!/usr/bin/env bash
# Runs kavo on the bundled bromide tracer study: the reach parameters are estimated from the
# samples, then the final simulation runs with the estimates.
#   examples/run.sh OUTPUT_DIR [KAVO_PROGRAM]
# Copies the input files of examples/tracer into OUTPUT_DIR (emptied first), runs kavo there,
# prints the estimates with their 95 % confidence limits next to the values the samples were
# made with (tracer/truth.txt) and, when gnuplot is installed, draws the samples against the
# fitted breakthrough curves at the four sampling sites into OUTPUT_DIR/breakthrough.png.
# Needs only bash and awk (and gnuplot for the plot).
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
echo "  fitted concentrations:       $out/bromide.out (time [h], sites S1 to S4 [mg/L])"
echo "  trial values and estimates:  $out/estimates.out"
echo "  estimation report:           $out/estimation_report.out"
echo
echo "Estimates (reach by reach) and the values the samples were made with:"
table_status=0
awk -f "$here/estimates-table.awk" "$here/tracer/truth.txt" "$out/estimation_report.out" ||
  table_status=$?
echo

if ! command -v gnuplot >/dev/null 2>&1; then
  echo "gnuplot not installed: no plot drawn"
  exit "$table_status"
fi

# The samples of the data file as "site time concentration", one block per site. The k-th
# reach with samples is compared with site k, so blocks with a count of 0 are passed over.
awk 'BEGIN { site = 0; left = 0 }
     /^#/ { next }
     left == 0 {
       left = substr($0, 1, 5) + 0
       if (left > 0) { site++; if (site > 1) print "\n" }
       next
     }
     { print site, substr($0, 1, 15) + 0, substr($0, 16, 15) + 0; left-- }' \
  "$out/observed.inp" > "$out/observed.dat"

gnuplot <<PLOT
set terminal pngcairo size 1000,900 font "sans,11"
set output "$out/breakthrough.png"
set multiplot layout 2,1 title "Steinbach bromide injection: samples and fitted breakthrough curves at the sampling sites"
set xlabel "Time since start [h]"
set ylabel "Bromide concentration [mg/L]"
set key outside right top
set grid
set xrange [0:8]
set yrange [0:13.5]
set title "Linear scale"
plot "$out/bromide.out" using 1:2 with lines lw 2 lc rgb "#1b9e77" title "S1, 145 m (fitted)", \
     "$out/bromide.out" using 1:3 with lines lw 2 lc rgb "#d95f02" title "S2, 395 m (fitted)", \
     "$out/bromide.out" using 1:4 with lines lw 2 lc rgb "#7570b3" title "S3, 645 m (fitted)", \
     "$out/bromide.out" using 1:5 with lines lw 2 lc rgb "#e7298a" title "S4, 895 m (fitted)", \
     "$out/observed.dat" index 0 using 2:3 with points pt 7 ps 0.5 lc rgb "#1b9e77" title "S1 samples", \
     "$out/observed.dat" index 1 using 2:3 with points pt 7 ps 0.5 lc rgb "#d95f02" title "S2 samples", \
     "$out/observed.dat" index 2 using 2:3 with points pt 7 ps 0.5 lc rgb "#7570b3" title "S3 samples", \
     "$out/observed.dat" index 3 using 2:3 with points pt 7 ps 0.5 lc rgb "#e7298a" title "S4 samples"
set title "Logarithmic scale: the tails show the release from the storage zones"
set logscale y
set yrange [0.01:20]
replot
unset multiplot
PLOT
echo "  samples and fitted curves:   $out/breakthrough.png"
exit "$table_status"
