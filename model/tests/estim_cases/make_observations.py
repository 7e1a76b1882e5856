#!/usr/bin/env python3
"""Makes the observations of the recovery input sets from a simulation with known parameters.

For every input set named on the command line (a folder next to this script) the script runs
kavo on a copy of the set in which params.truth replaces the parameter file (and flow.truth,
when present, the flow file) and every reach has 0 observations, so only the final simulation runs.  It then samples the simulated concentrations
that the set's `obs.spec` asks for, adds measurement noise and writes data.inp.

obs.spec, one line per reach (reach 1 first; '#' lines are comments):
    none                          no observations for the reach
    times K T0 T1 DT              dynamic run: print location K at the output records with
                                  T0 <= t <= T1, every DT hours (DT a multiple of the print interval)
    segments I0 I1 STEP           steady-state run: centres of segments I0, I0+STEP, ... <= I1
Noise: every value v becomes v * (1 + REL * g1) + ABS * g2 with g1, g2 standard normal draws of
a generator seeded with SEED (first line of obs.spec: "noise REL ABS SEED").  With a fourth
number, "noise REL ABS SEED DRAWS", the script writes DRAWS data files instead of one, draw d
(1 .. DRAWS) seeded with SEED + d - 1 and named after the data file with "-dd" before its
extension (data.inp: data-01.inp, data-02.inp, ...).

Usage: make_observations.py KAVO_PROGRAM SET...
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def records(path):
    with open(path) as f:
        return [l.rstrip("\n") for l in f if not l.startswith("#")]


def make(kavo, name):
    src = os.path.join(here, name)
    spec = records(os.path.join(src, "obs.spec"))
    noise = spec[0].split()
    rel, ab, seed = float(noise[1]), float(noise[2]), int(noise[3])
    draws = int(noise[4]) if len(noise) > 4 else 0
    reaches = [l.split() for l in spec[1:]]
    control = records(os.path.join(src, "control.inp"))
    outname = control[6].strip()
    with tempfile.TemporaryDirectory() as tmp:
        for f in os.listdir(src):
            if f.endswith(".inp"):
                shutil.copy(os.path.join(src, f), tmp)
        shutil.copy(os.path.join(src, "params.truth"), os.path.join(tmp, control[0].strip()))
        if os.path.exists(os.path.join(src, "flow.truth")):
            shutil.copy(os.path.join(src, "flow.truth"), os.path.join(tmp, control[1].strip()))
        with open(os.path.join(tmp, control[2].strip()), "w") as f:
            f.write("    0\n" * len(reaches))
        subprocess.run([kavo], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
        rows = [[float(x) for x in l.split()] for l in records(os.path.join(tmp, outname))]
    dataname = control[2].strip()
    if draws == 0:
        write_data(os.path.join(src, dataname), reaches, rows, rel, ab, seed)
        return
    stem, ext = os.path.splitext(dataname)
    for d in range(1, draws + 1):
        write_data(os.path.join(src, "%s-%02d%s" % (stem, d, ext)), reaches, rows, rel, ab,
                   seed + d - 1)


def write_data(path, reaches, rows, rel, ab, seed):
    rng = random.Random(seed)
    lines = ["# Observations made by make_observations.py from params.truth with noise",
             "# rel %s abs %s seed %s" % (rel, ab, seed)]
    for r, spec_r in enumerate(reaches, start=1):
        obs = []
        if spec_r[0] == "times":
            k, t0, t1, dt = int(spec_r[1]), float(spec_r[2]), float(spec_r[3]), float(spec_r[4])
            t = t0
            while t <= t1 + 1e-9:
                row = min(rows, key=lambda rw: abs(rw[0] - t))
                obs.append((row[0], row[k]))
                t += dt
        elif spec_r[0] == "segments":
            i0, i1, step = int(spec_r[1]), int(spec_r[2]), int(spec_r[3])
            for i in range(i0, i1 + 1, step):
                obs.append((rows[i - 1][0], rows[i - 1][1]))
        lines.append("# reach %d" % r)
        lines.append("%5d" % len(obs))
        for x, v in obs:
            v = v * (1.0 + rel * rng.gauss(0.0, 1.0)) + ab * rng.gauss(0.0, 1.0)
            lines.append("%15.4f%15.6f" % (x, v))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    for name in sys.argv[2:]:
        make(os.path.abspath(sys.argv[1]), name)
