# Lists the estimates of a kavo estimation report (the NLSQFIT output file) with their 95 %
# confidence limits next to the values the observations were made with.
#   awk -f estimates-table.awk TRUTH REPORT
# TRUTH: lines "reach parameter value" ('#' lines are comments); the reach is the one named in
# the report's heading "NLSQFIT output for Reach #  r" (the last reach of a group), the
# parameter its number 1 to 10. REPORT: the NLSQFIT output file.
#
# In the report, every group starts with its "Reach #" heading, the engine's stop message is
# the first line of the form " ***** ... *****", and the table after "ESTIMATES FROM LEAST
# SQUARES FIT" has one row per parameter: index in columns 2-4, "NO" (estimated) in columns
# 11-12, the estimate in columns 13-29 and, when the heading "95 PERCENT CONFIDENCE LIMITS"
# came with it, the lower and upper limit in columns 59-75 and 76-92. A fit that ended without
# a covariance matrix has no limits: they are shown as "-". Ends with status 1 when the report
# holds no estimate for a line of TRUTH (a missing group or a changed report layout).

BEGIN {
  name[1] = "dispersion [m2/s]";       name[2] = "channel area [m2]"
  name[3] = "storage area [m2]";       name[4] = "exchange coeff. [1/s]"
  name[5] = "channel decay [1/s]";     name[6] = "storage decay [1/s]"
  name[7] = "accessible sediment";     name[8] = "distribution coeff."
  name[9] = "channel sorption [1/s]";  name[10] = "storage sorption [1/s]"
}

FNR == NR {
  if ($0 ~ /^#/ || NF < 3) next
  nt++; treach[nt] = $1 + 0; tpar[nt] = $2 + 0; tval[nt] = $3 + 0
  next
}

/NLSQFIT output for Reach #/ {
  reach = substr($0, index($0, "#") + 1) + 0
  nreach++; order[nreach] = reach; intable = 0; limits = 0
  next
}
/^ \*\*\*\*\* [A-Z].* \*\*\*\*\*$/ && !((reach) in stop) {
  s = $0; gsub(/^ \*+ | \*+$/, "", s); stop[reach] = s
  next
}
/ESTIMATES FROM LEAST SQUARES FIT/ { intable = 1; limits = 0; next }
/95 PERCENT CONFIDENCE LIMITS/ { if (intable) limits = 1; next }
intable && substr($0, 11, 2) == "NO" && substr($0, 2, 3) ~ /^ *[0-9]+$/ {
  k = substr($0, 2, 3) + 0
  est[reach, k] = substr($0, 13, 17) + 0
  if (limits && length($0) >= 92) {
    lo[reach, k] = substr($0, 59, 17) + 0; hi[reach, k] = substr($0, 76, 17) + 0
    has[reach, k] = 1
  } else {
    has[reach, k] = 0
  }
  next
}
intable && /RESIDUAL SUM OF SQUARES/ { intable = 0 }

END {
  printf "%5s  %-23s %12s %12s %12s %12s  %s\n", "reach", "parameter", "estimate", \
         "95% lower", "95% upper", "true value", "inside"
  inside = 0; shown = 0; missing = 0
  for (i = 1; i <= nt; i++) {
    r = treach[i]; k = tpar[i]
    if (!((r, k) in est)) {
      printf "%5d  %-23s %12s %12s %12s %12.4g  %s\n", r, name[k], "-", "-", "-", tval[i], "-"
      missing++
      continue
    }
    if (has[r, k]) {
      ok = (lo[r, k] <= tval[i] && tval[i] <= hi[r, k]) ? "yes" : "no"
      shown++; if (ok == "yes") inside++
      printf "%5d  %-23s %12.4g %12.4g %12.4g %12.4g  %s\n", r, name[k], est[r, k], \
             lo[r, k], hi[r, k], tval[i], ok
    } else {
      printf "%5d  %-23s %12.4g %12s %12s %12.4g  %s\n", r, name[k], est[r, k], "-", "-", \
             tval[i], "-"
    }
  }
  printf "%d of %d values used for the data lie within their 95 %% limits", inside, nt
  if (shown + missing < nt) printf " (%d without limits)", nt - shown - missing
  if (missing > 0) printf " (%d without an estimate)", missing
  printf ".\n"
  for (i = 1; i <= nreach; i++) {
    r = order[i]
    printf "reach %d: %s\n", r, ((r) in stop) ? stop[r] : "no stop message found"
  }
  if (missing > 0) {
    printf "%d values of the truth file have no estimate in the report\n", missing > "/dev/stderr"
    exit 1
  }
}
