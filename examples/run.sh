#!/usr/bin/env bash
# Runs kavo on the bundled bromide tracer study: the reach parameters are estimated from the
# samples, then the final simulation runs with the estimates; kavo-report summarises the run.
#   examples/run.sh OUTPUT_DIR [KAVO_PROGRAM [KAVO_REPORT_PROGRAM]]
# Copies the input files of examples/tracer into OUTPUT_DIR (emptied first), runs kavo there,
# then kavo-report (default: the one next to KAVO_PROGRAM), which writes OUTPUT_DIR/report/
# (estimates.csv, reaches.csv, fit.png) and prints its summary; finally prints the estimates
# with their 95 % confidence limits next to the values the samples were made with
# (tracer/truth.txt). Needs bash and awk, and gnuplot for kavo-report's plot.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:?usage: examples/run.sh OUTPUT_DIR [KAVO_PROGRAM [KAVO_REPORT_PROGRAM]]}
kavo=${2:-"$here/../build/bin/kavo"}
[ -x "$kavo" ] || { echo "kavo program not found: $kavo" >&2; exit 1; }
kavo=$(cd "$(dirname "$kavo")" && pwd)/$(basename "$kavo")
report=${3:-"$(dirname "$kavo")/kavo-report"}
[ -x "$report" ] || { echo "kavo-report program not found: $report" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -f "$out"/*.inp "$out"/*.out
rm -rf "$out/report"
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
"$report" "$out"
echo

# estimates.csv: reach group, parameter [unit], estimate, lower and upper limit, message.
echo "Estimates and the values the samples were made with:"
awk -F, 'BEGIN {
           num["dispersion coefficient [m2/s]"] = 1; num["channel area [m2]"] = 2
           num["storage zone area [m2]"] = 3; num["storage zone exchange coefficient [1/s]"] = 4
         }
         FNR == NR { if ($0 !~ /^#/ && NF > 0) { split($0, t, " "); truth[t[1], t[2]] = t[3] }; next }
         FNR == 1 { next }
         {
           r = $1; sub(/.*-/, "", r); k = num[$2]
           if (!((r, k) in truth)) next
           tv = truth[r, k]; shown++
           if ($4 == "NC") { lim = "no limits"; inside = "-" }
           else { lim = sprintf("%.4g to %.4g", $4, $5); inside = ($4 <= tv && tv <= $5) ? "yes" : "no" }
           if (inside == "yes") n_in++
           printf "  reach %-2s %-40s %10.4g (%s), true %g, inside: %s\n", r, $2, $3, lim, tv, inside
         }
         END { printf "%d of %d values used for the data lie within their 95 %% limits.\n", n_in, shown }' \
  FS=" " "$here/tracer/truth.txt" FS="," "$out/report/estimates.csv"
