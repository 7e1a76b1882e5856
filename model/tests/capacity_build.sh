#!/usr/bin/env bash
# A build with a larger observation limit reads what the default build refuses.
#   capacity_build.sh SOURCE_DIR TREE DEFAULT_KAVO DEFAULT_MAXOBS CXX BUILD_TYPE
# Configures and builds only the kavo program in TREE with -DKAVO_MAXOBS=2000, then runs the
# bundled study with 1500 observations for reach 1 (reaches 2 to 4 without observations):
#   - the default build (limit DEFAULT_MAXOBS, unless that is already 1500 or more) stops with
#     the observation-count message naming 1500 and its limit;
#   - the larger build fits reach 1 to convergence with 95 % limits for the three estimates.
# The observations are the default build's own simulation (time step 0.0045 h, every step
# printed), interpolated linearly to t = 0.0075 + 0.005 k h (k = 0 .. 1499) and scaled by
# 1 + 0.01 (((7919 k) mod 13) - 6)/6, a fixed scatter of at most 1 %.
set -euo pipefail
src=$1 tree=$2 kavo_default=$3 maxobs_default=$4 cxx=$5 build_type=${6:-RelWithDebInfo}
fail() { echo "capacity_build: $*" >&2; exit 1; }

cmake -S "$src" -B "$tree" -DKAVO_MAXOBS=2000 -DKAVO_GUI=OFF -DKAVO_BENCH=OFF \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$build_type" >"$tree.configure.log" 2>&1 ||
  fail "configure failed, see $tree.configure.log"
cmake --build "$tree" --target kavo -j 4 >"$tree.build.log" 2>&1 ||
  fail "build failed, see $tree.build.log"
kavo_large=$tree/bin/kavo

work=$(mktemp -d /tmp/kavo_capacity_XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sim" "$work/fit"
cp "$src"/examples/tracer/*.inp "$work/sim/"
sed -i -e 's/^         0.05  print interval \[hr\]$/       0.0045  print interval [hr]/' \
       -e 's/^        0.005  time step \[hr\].*$/       0.0045  time step [hr]/' "$work/sim/params.inp"
grep -q '^       0.0045  time step' "$work/sim/params.inp" || fail "time step line not found"
grep -q '^       0.0045  print interval' "$work/sim/params.inp" || fail "print interval line not found"
cp "$work/sim/params.inp" "$work/fit/"
printf '    0\n    0\n    0\n    0\n' >"$work/sim/observed.inp"
(cd "$work/sim" && "$kavo_default" >/dev/null) || fail "simulation for the observations failed"

# Time [h] and site S1 [mg/L] of the output records -> 1500 observations of reach 1.
awk 'BEGIN { n = 0 }
     /^ *[0-9.+-]/ { t[n] = $1 + 0; c[n] = $2 + 0; n++ }
     END {
       print "# 1500 samples at site S1"
       printf "%5d\n", 1500
       j = 0
       for (k = 0; k < 1500; k++) {
         x = 0.0075 + 0.005 * k
         while (j + 1 < n && t[j + 1] <= x) j++
         v = c[j] + (c[j + 1] - c[j]) * (x - t[j]) / (t[j + 1] - t[j])
         v = v * (1 + 0.01 * (((7919 * k) % 13) - 6) / 6)
         printf "%15.4f%15.6f\n", x, v
       }
       printf "    0\n    0\n    0\n"
     }' "$work/sim/bromide.out" >"$work/fit/observed.inp"
for f in control.inp flow.inp estimation.inp; do cp "$work/sim/$f" "$work/fit/"; done
cp -r "$work/fit" "$work/fit_default"

if [ "$maxobs_default" -lt 1500 ]; then
  status=0
  out=$(cd "$work/fit_default" && "$kavo_default") || status=$?
  [ "$status" -eq 2 ] || fail "default build: exit status $status, not 2 (fatal input error)"
  grep -qF "          Number of Observations Specified  :  1500" <<<"$out" ||
    fail "default build: no message naming 1500 observations"
  grep -qF "$(printf '          Maximum number allowed (MAXOBS)   : %5d' "$maxobs_default")" <<<"$out" ||
    fail "default build: the message does not name the limit $maxobs_default"
  grep -qF "MAXOBS and recompile." <<<"$out" || fail "default build: message text changed"
fi

(cd "$work/fit" && "$kavo_large" >/dev/null 2>"$work/fit.err") ||
  fail "build with KAVO_MAXOBS=2000: kavo failed: $(cat "$work/fit.err")"
report=$work/fit/estimation_report.out
grep -qF "NLSQFIT output for Reach #  1" "$report" || fail "no report for reach 1"
stop=$(grep -m1 -E '^ \*\*\*\*\* [A-Z].* \*\*\*\*\*$' "$report" || true)
case "$stop" in
  *"FALSE CONVERGENCE"*|"") fail "reach 1 did not converge: '$stop'" ;;
  *CONVERGENCE*) ;;
  *) fail "reach 1 did not converge: '$stop'" ;;
esac
rows=$(awk '/RESULTS FROM LEAST SQUARES FIT/ { on = 1 } /STD RES VS ROW NUMBER/ { on = 0 }
            on && /^ +[0-9]+ / && length($0) > 100 { n++ } END { print n + 0 }' "$report")
[ "$rows" -eq 1500 ] || fail "the fit shows $rows observation rows, not 1500"
limits=$(awk '/95 PERCENT CONFIDENCE LIMITS/ { on = 1 } /RESIDUAL SUM OF SQUARES/ { on = 0 }
              on && substr($0, 10, 3) == " NO" && length($0) >= 92 { n++ } END { print n + 0 }' "$report")
[ "$limits" -eq 3 ] || fail "$limits of 3 estimates with 95 % limits"
echo "capacity_build: 1500 observations fitted by the KAVO_MAXOBS=2000 build ($stop)"
