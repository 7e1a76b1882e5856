#!/usr/bin/env bash
# Four shards of a sample run through GNU parallel (examples/mc/parallel-sample.sh), merged:
# samples.csv and sensitivity.csv must equal those of the unsplit run byte for byte.
# Arguments: kavo-mc program, source folder.
set -euo pipefail
mc=$1 src=$2
work=$(mktemp -d /tmp/kavo_mc_parallel_XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$src/examples/tracer" "$work/run"
sed 's/^samples=.*/samples=40/' "$src/examples/mc/tracer.ini" > "$work/spec.ini"
"$mc" sample "$work/run" "$work/spec.ini" -j 2 --out "$work/whole"
KAVO_MC=$mc bash "$src/examples/mc/parallel-sample.sh" "$work/run" "$work/spec.ini" "$work/split" 4
for k in 1 2 3 4; do
  rows=$(( $(wc -l < "$work/split/shard-$k/samples.csv") - 1 ))
  [ "$rows" -eq 10 ] || { echo "shard $k holds $rows samples, not 10"; exit 1; }
done
cmp "$work/whole/samples.csv" "$work/split/samples.csv"
cmp "$work/whole/sensitivity.csv" "$work/split/sensitivity.csv"
[ "$(wc -l < "$work/split/samples.csv")" -eq 41 ]
echo "4 shards through GNU parallel equal the unsplit run"
