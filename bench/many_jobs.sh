#!/usr/bin/env bash
# The throughput of the manual's local many-job recipe (find and xargs -P with
# its kelb-jobs.sh, as the page prints them) over 10,000 small jobs, each the
# worked example: kelb against the floor process started the same way, by
# the same command, in alternating rounds, each found as `kelb` on PATH.
# Prints the jobs per second per job slot (the recipe's -P) of each, medians
# of the rounds, and their ratio; bench/run.sh runs it with its own builds.
#   bench/many_jobs.sh KELB FLOOR_PROCESS
set -euo pipefail
[ "$#" = 2 ] || { echo "usage: $0 KELB FLOOR_PROCESS" >&2; exit 2; }
kelb=$(realpath "$1")
floor=$(realpath "$2")
readonly JOBS=10000 ROUNDS=${KELB_BENCH_ROUNDS:-3}

jobsScript=$("$(dirname "$0")/../tools/check-docs.sh" --manual-block bench/many_jobs.sh 1)
recipe=$("$(dirname "$0")/../tools/check-docs.sh" --manual-block bench/many_jobs.sh 2)
slots=$(grep -oE -- '-P [0-9]+' <<<"$recipe" | cut -d' ' -f2)
[ -n "$slots" ] || { echo "the manual's recipe names no job count (-P): $recipe" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < JOBS; i++)); do
  mkdir -p "$work/jobs/$i"
  printf '3 5\r\n2\r\n1\r\n3\r\n' >"$work/jobs/$i/kelb.in"
done
printf '%s\n' "$jobsScript" >"$work/kelb-jobs.sh"
mkdir "$work/kelb-bin" "$work/floor-bin"
ln -s "$kelb" "$work/kelb-bin/kelb"
ln -s "$floor" "$work/floor-bin/kelb"

# Seconds the recipe takes with $1's kelb; every job must have succeeded.
timeRecipe() {
  local start end
  start=$EPOCHREALTIME
  (cd "$work" && PATH="$work/$1:$PATH" bash -c "$recipe")
  end=$EPOCHREALTIME
  [ "$(grep -c '^0 ' "$work/status.txt")" = "$JOBS" ] || { echo "not every job of $1 succeeded" >&2; exit 1; }
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

timeRecipe kelb-bin >/dev/null  # the first round warms the page cache
for _ in $(seq "$ROUNDS"); do
  echo "$(timeRecipe kelb-bin) $(timeRecipe floor-bin)"
done >"$work/rounds.txt"
kelbSeconds=$(awk '{ print $1 }' "$work/rounds.txt" | median)
floorSeconds=$(awk '{ print $2 }' "$work/rounds.txt" | median)
ratio=$(awk '{ print $2 / $1 }' "$work/rounds.txt" | median)
perSlot() { awk -v s="$1" -v jobs="$JOBS" -v slots="$slots" 'BEGIN { printf "%.0f", jobs / s / slots }'; }
echo "$JOBS jobs, xargs -P $slots, $ROUNDS rounds: kelb ${kelbSeconds} s, the floor process ${floorSeconds} s (medians)"
echo "jobs per second per job slot: kelb $(perSlot "$kelbSeconds"), the floor process $(perSlot "$floorSeconds")"
# The last line, for bench/run.sh: kelb's throughput over the floor's, the
# median of the rounds'.
printf 'throughput kelb / floor %.3f\n' "$ratio"
