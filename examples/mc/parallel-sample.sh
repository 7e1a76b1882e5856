#!/usr/bin/env bash
# A kavo-mc sample run split into N shards run by GNU parallel, on this machine or over hosts,
# then merged.
#
#   examples/mc/parallel-sample.sh RUNDIR SPEC OUTROOT N [SSHLOGINS]
#
# SSHLOGINS is GNU parallel's --sshlogin list (for example "8/node1,8/node2"): each host runs
# its shards with as many workers as it is given jobs; RUNDIR, OUTROOT and kavo-mc must then be
# reachable under the same paths on every host (a shared file system).  Without SSHLOGINS the
# shards run here, each with one worker per processor divided among the shards.
# Environment: KAVO_MC, the kavo-mc program to run (default: kavo-mc from PATH).
set -euo pipefail

if [ $# -lt 4 ] || [ $# -gt 5 ]; then
  echo "usage: $0 RUNDIR SPEC OUTROOT N [SSHLOGINS]" >&2
  exit 2
fi
rundir=$1 spec=$2 outroot=$3 n=$4 logins=${5:-}
mc=${KAVO_MC:-kavo-mc}
mkdir -p "$outroot"
if [ -n "$logins" ]; then
  parallel --halt now,fail=1 --sshlogin "$logins" \
    "$mc" sample "$rundir" "$spec" --shard {}/"$n" --out "$outroot"/shard-{} ::: $(seq 1 "$n")
else
  per=$(( $(nproc) / n ))
  [ "$per" -ge 1 ] || per=1
  parallel --halt now,fail=1 -j "$n" \
    "$mc" sample "$rundir" "$spec" --shard {}/"$n" -j "$per" --out "$outroot"/shard-{} ::: $(seq 1 "$n")
fi
shards=()
for k in $(seq 1 "$n"); do shards+=("$outroot/shard-$k"); done
"$mc" merge "${shards[@]}" --out "$outroot"
