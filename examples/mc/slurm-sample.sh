#!/usr/bin/env bash
# One shard of a kavo-mc sample run per task of a Slurm job array.
#
#   jobid=$(sbatch --parsable --array=1-16 examples/mc/slurm-sample.sh RUNDIR SPEC OUTROOT)
#   sbatch --dependency=afterok:$jobid --wrap "kavo-mc merge OUTROOT/shard-* --out OUTROOT"
#
# Task K of N (the array must be numbered 1..N) computes the samples i with i mod N = K-1 into
# OUTROOT/shard-K; RUNDIR and OUTROOT must lie on a file system every node sees.  Every task
# reads RUNDIR only; each worker process simulates in its own scratch folder under $TMPDIR.
#SBATCH --job-name=kavo-mc
#SBATCH --cpus-per-task=8
#SBATCH --time=02:00:00
#SBATCH --output=kavo-mc-%A_%a.log
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: sbatch --array=1-N $0 RUNDIR SPEC OUTROOT" >&2
  exit 2
fi
rundir=$1 spec=$2 outroot=$3
k=${SLURM_ARRAY_TASK_ID:?not started as a task of a job array}
n=${SLURM_ARRAY_TASK_COUNT:?not started as a task of a job array}
if [ "$k" -lt 1 ] || [ "$k" -gt "$n" ]; then
  echo "$0: array task $k outside 1..$n (number the array from 1: --array=1-$n)" >&2
  exit 1
fi
exec kavo-mc sample "$rundir" "$spec" --shard "$k/$n" -j "${SLURM_CPUS_PER_TASK:-1}" \
  --out "$outroot/shard-$k"
