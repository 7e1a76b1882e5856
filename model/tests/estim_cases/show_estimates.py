#!/usr/bin/env python3
"""Lists the estimates of an estimation report with their 95 % confidence limits next to the
values used to make the observations.

Usage: show_estimates.py REPORT TRUTH
  REPORT  the NLSQFIT output file of a kavo run
  TRUTH   lines "reach parameter value" (reach of the group's heading; '#' lines are comments)
Estimates without limits (a fit that stopped short) are shown with "-" for the limits.
"""
import sys

NAMES = ["dispersion", "channel area", "storage area", "exchange", "channel decay",
         "storage decay", "accessible sediment", "distribution coeff.", "channel sorption",
         "storage sorption"]


def estimates(report):
    """{(reach, parameter): (estimate, lower, upper)} from the estimates tables."""
    out, reach, full = {}, 0, False
    for line in open(report):
        line = line.rstrip("\n")
        if "NLSQFIT output for Reach #" in line:
            reach = int(line.split("#")[1])
        if "95 PERCENT CONFIDENCE LIMITS" in line:
            full = True
        if "ESTIMATES FROM LEAST SQUARES FIT" in line:
            full = False
        if len(line) >= 29 and line[9:12] == " NO" and line[1:4].strip().isdigit():
            k = int(line[1:4])
            if full and len(line) >= 92:
                out[(reach, k)] = (float(line[12:29]), float(line[58:75]), float(line[75:92]))
            elif not full:
                out[(reach, k)] = (float(line[12:29]), None, None)
    return out


def main(report, truth):
    est = estimates(report)
    print("%5s  %-20s %14s %14s %14s %14s  %s" % ("reach", "parameter", "estimate", "95% lower",
                                                 "95% upper", "data made with", "covered"))
    for line in open(truth):
        if not line.strip() or line.startswith("#"):
            continue
        r, k, v = line.split()[:3]
        r, k, v = int(r), int(k), float(v)
        e = est.get((r, k))
        if e is None:
            print("%5d  %-20s %14s %14s %14s %14.6g  %s" % (r, NAMES[k - 1], "-", "-", "-", v, "-"))
            continue
        lo = "-" if e[1] is None else "%.6g" % e[1]
        hi = "-" if e[2] is None else "%.6g" % e[2]
        cov = "-" if e[1] is None else ("yes" if e[1] <= v <= e[2] else "no")
        print("%5d  %-20s %14.6g %14s %14s %14.6g  %s" % (r, NAMES[k - 1], e[0], lo, hi, v, cov))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
