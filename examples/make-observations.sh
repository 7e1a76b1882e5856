#!/usr/bin/env bash
# Makes the samples of the bromide study (tracer/observed.inp) from a kavo simulation with known
# reach parameters plus measurement noise.
#   examples/make-observations.sh [KAVO_PROGRAM]
#
# The parameter file tracer/params.inp holds the starting values of the estimation. This script
# copies the study into a scratch folder, writes there a parameter file whose reach records carry
# the values of tracer/truth.txt instead, gives every reach 0 observations (so kavo runs the final
# simulation only) and runs kavo. From the simulated concentrations in bromide.out it takes, for
# site k (which lies in reach k), the concentrations at the times of the sampling plan below
# (the scratch run prints every time step, so any multiple of the time step can be sampled) and
# adds noise: a value c becomes c * (1 + REL * g1) + ABS * g2, with g1, g2 standard normal draws.
# The draws come from the minimal standard generator x <- 16807 x mod (2^31 - 1) (all products
# stay below 2^53, so every awk computes the same sequence; from x = 1 the 10000th value is
# 1043618065, the published check value) and the Box-Muller transform.
# The result replaces tracer/observed.inp: regenerate only on purpose and review the diff.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kavo=${1:-"$here/../build/bin/kavo"}
[ -x "$kavo" ] || { echo "kavo program not found: $kavo" >&2; exit 1; }
kavo=$(cd "$(dirname "$kavo")" && pwd)/$(basename "$kavo")

# Sampling plan: at every site from t_first to t_last every t_step hours (an automatic sampler
# every 3 minutes; times on the grid of the time step of params.inp). Noise and generator seed.
t_first=0.2
t_last=7.5
t_step=0.05
noise_rel=0.02
noise_abs=0.002
seed=20260611

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$here"/tracer/*.inp "$tmp"/
# Parameter file with the values of truth.txt ("reach parameter value"; parameter 1 dispersion,
# 3 storage zone area, 4 exchange coefficient) in the reach records, printing every time step.
# Records are counted without the comment lines: 3 is the print interval, 4 the time step, 9
# the number of reaches, the reach records follow it.
awk '!/^#/ && NF >= 3 && $2 != 1 && $2 != 3 && $2 != 4 {
       print "truth.txt: parameter " $2 " is not a value of the reach records" > "/dev/stderr"; bad = 1
     }
     END { exit bad }' "$here/tracer/truth.txt"
step=$(awk '!/^#/ { rec++ } rec == 4 { print substr($0, 1, 13) + 0; exit }' "$here/tracer/params.inp")
awk -v step="$step" '
     FNR == NR { if ($0 !~ /^#/ && NF >= 3) truth[$1 " " $2] = $3; next }
     /^#/ { print; next }
     { rec++ }
     rec == 3 { printf "%13.6f  print interval: every time step\n", step; next }
     rec == 9 { nrch = substr($0, 1, 5) + 0 }
     rec > 9 && rec <= 9 + nrch {
       r = rec - 9
       d = substr($0, 19, 13); a = substr($0, 32, 13); k = substr($0, 45, 13)
       if ((r " 1") in truth) d = truth[r " 1"]
       if ((r " 3") in truth) a = truth[r " 3"]
       if ((r " 4") in truth) k = truth[r " 4"]
       printf "%s%13s%13s%13s\n", substr($0, 1, 18), d, a, k
       next
     }
     { print }' "$here/tracer/truth.txt" "$here/tracer/params.inp" > "$tmp/params.inp"

nrch=$(awk '!/^#/ { rec++ } rec == 9 { print substr($0, 1, 5) + 0; exit }' "$tmp/params.inp")
for ((r = 1; r <= nrch; r++)); do echo "    0"; done > "$tmp/observed.inp"
(cd "$tmp" && "$kavo")

awk -v nrch="$nrch" -v t0="$t_first" -v t1="$t_last" -v dt="$t_step" \
    -v rel="$noise_rel" -v ab="$noise_abs" -v seed="$seed" '
  function uniform() { state = (16807 * state) % 2147483647; return state / 2147483647 }
  function gauss(   u1, u2) {
    u1 = uniform(); u2 = uniform()
    return sqrt(-2 * log(u1)) * cos(2 * 3.141592653589793 * u2)
  }
  # true when t lies in [a, b] on the grid a + j h (within a small tolerance)
  function on_grid(t, a, b, h,   j, jr) {
    if (t < a - 1e-9 || t > b + 1e-9) return 0
    j = (t - a) / h; jr = int(j + 0.5)
    return (j - jr) < 1e-6 && (jr - j) < 1e-6
  }
  { n++; t[n] = $1 + 0; for (k = 2; k <= NF; k++) c[n, k - 1] = $k + 0 }
  END {
    state = seed % 2147483647
    print "# Bromide samples at the four sites, one block per reach (site k lies in reach k)."
    print "# Count record (columns 1-5), then time [h] in columns 1-15 and concentration [mg/L]"
    print "# in columns 16-30. Synthetic: made by examples/make-observations.sh from a kavo run"
    printf "# with the reach values of truth.txt, sampled every %s h from %s h to %s h, with noise\n", dt, t0, t1
    printf "# of %s relative plus %s mg/L absolute (normal draws, seed %d).\n", rel, ab, seed
    for (r = 1; r <= nrch; r++) {
      m = 0
      for (i = 1; i <= n; i++) {
        if (on_grid(t[i], t0, t1, dt)) { m++; st[m] = t[i]; sc[m] = c[i, r] }
      }
      printf "# reach %d, site S%d\n%5d\n", r, r, m
      for (i = 1; i <= m; i++) {
        g1 = gauss(); g2 = gauss()
        printf "%15.2f%15.4f\n", st[i], sc[i] * (1 + rel * g1) + ab * g2
      }
    }
  }' "$tmp/bromide.out" > "$tmp/observed.new"
mv "$tmp/observed.new" "$here/tracer/observed.inp"
echo "wrote $here/tracer/observed.inp"
