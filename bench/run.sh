#!/usr/bin/env bash
# One command for the performance figures: builds with the benchmarks on, runs
# them, then measures a whole kelb run on the generated 5000-item kelb.in
# (values 0 to 40, limit 40000) against the scalar port and against kelb
# without its item pass (wall time), alone (instructions, callgrind; also on
# an input with negative values, which takes the 32-bit pass) and against
# kelb without its item pass (peak memory).
# Ends with status 1 when a target is missed.
#
# Needs, on Debian: libbenchmark-dev (Google Benchmark), valgrind (callgrind
# and callgrind_annotate), time (for /usr/bin/time, not the shell's keyword)
# and awk; hyperfine is used when installed.
#
# The benchmarks print "***WARNING*** Library was built as DEBUG": Debian
# builds libbenchmark optimised but without NDEBUG (its CMake build type
# None), and the library warns whenever it was compiled without NDEBUG. Only
# the library's own checks are affected; the code measured is built with this
# project's flags, and the figures are ratios of runs in the same library.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in /usr/bin/time valgrind callgrind_annotate awk; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool (see the top of this script)" >&2; exit 2; }
done
build=${KELB_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELB_BUILD_BENCHMARKS=ON -DKELB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
kelb=$(realpath "$build/src/kelb")
port=$(realpath "$build/bench/scalar_port")
readOnly=$(realpath "$build/bench/read_input_only")
floor=$(realpath "$build/bench/read_and_write_only")
# One kelb run on the input with negative values, before the 16-bit pass came
# (commit 99b198f, all items through the 32-bit pass): the figure that input
# may not exceed by more than 5 %.
negativeBefore=13653832

echo "== Benchmarks"
benchCsv=$(mktemp)
"$build/bench/kelb_benchmarks" --benchmark_out="$benchCsv" --benchmark_out_format=csv
# The plain pass over the kernel the driver uses (the first listed), and its
# 32-bit pair kernel over its 16-bit pair kernel, 5000 items.
passSpeedup=$(awk -F, '$1 ~ /^"ItemSequence\/reference\/5000"/ { r = $3 }
  $1 ~ /^"ItemSequence\/[a-z0-9]+\/pairs\/5000"/ && !k { k = $3; name = $1 }
  END { gsub(/"|ItemSequence\/|\/pairs\/5000/, "", name); printf "%.1f (%s)", r / k, name }' "$benchCsv")
narrowSpeedup=$(awk -F, '$1 ~ /^"ItemSequence\/[a-z0-9]+\/pairs\/5000"/ && !w { w = $3 }
  $1 ~ /^"ItemSequence\/[a-z0-9]+\/narrow-pairs\/5000"/ && !n { n = $3 }
  END { printf "%.2f", w / n }' "$benchCsv")
rm -f "$benchCsv"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_input" "$work"
mkdir "$work/negative"
"$build/bench/make_bench_input" "$work/negative" negative
cd "$work"

# Both give the same answer, or the comparison means nothing.
for dir in . negative; do
  (cd "$dir" && "$port" && mv kelb.out port.out && "$kelb" && cmp kelb.out port.out)
done

echo
echo "== Wall time, whole runs on 5000 items"
# The machine may be shared: each pair of programs is timed in alternating
# rounds, so that both see the same load, and the ratio is the median of the
# rounds'.
rounds=40
if command -v hyperfine >/dev/null; then
  echo "(hyperfine, $rounds rounds of 6 runs each)"
  timeRound() {  # prints median and fastest seconds of $1, then of $2
    hyperfine -N --warmup 2 --runs 6 --style none --export-csv round.csv "$1" "$2" >/dev/null 2>&1
    awk -F, 'NR == 2 { k = $4 " " $7 } NR == 3 { p = $4 " " $7 } END { print k, p }' round.csv
  }
else
  echo "(hyperfine not installed: $rounds rounds of 6 timed runs each)"
  # The shell's own clock: a date process per reading would add its own
  # start-up to every run and bring every ratio closer to 1.
  timesOf6() {  # median and fastest seconds
    for _ in $(seq 6); do
      local start end
      start=$EPOCHREALTIME; "$1"; end=$EPOCHREALTIME
      echo "$start $end"
    done | awk '{ print $2 - $1 }' | sort -g | awk '{ t[NR] = $1 } END { printf "%.9f %.9f", (t[3] + t[4]) / 2, t[1] }'
  }
  timeRound() { echo "$(timesOf6 "$1") $(timesOf6 "$2")"; }
fi
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# compare NAME OTHER: times kelb against OTHER; sets ratio (median of the
# rounds' ratios) and fastestRatio.
compare() {
  for _ in $(seq "$rounds"); do timeRound "$kelb" "$2"; done >rounds.txt
  local kelbTime otherTime spread
  kelbTime=$(awk '{ print $1 }' rounds.txt | median)
  otherTime=$(awk '{ print $3 }' rounds.txt | median)
  ratio=$(awk '{ print $1 / $3 }' rounds.txt | median)
  spread=$(awk '{ print $1 / $3 }' rounds.txt | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f to %.3f", lo, hi }')
  # The fastest run of each is the one least disturbed by other load.
  fastestRatio=$(awk 'NR == 1 || $2 < k { k = $2 } NR == 1 || $4 < p { p = $4 } END { printf "%.3f", k / p }' rounds.txt)
  printf 'kelb %.2f ms, %s %.2f ms (medians); ratio per round %s; fastest runs %s\n' \
    "$(awk -v t="$kelbTime" 'BEGIN { print t * 1000 }')" "$1" "$(awk -v t="$otherTime" 'BEGIN { print t * 1000 }')" \
    "$spread" "$fastestRatio"
}
compare "scalar port" "$port"
portRatio=$ratio
portFastest=$fastestRatio
compare "kelb without the item pass" "$floor"
floorRatio=$ratio
floorFastest=$fastestRatio

echo
echo "== Instructions of one kelb run (callgrind, start-up and I/O included)"
instructionsOf() {  # program, directory
  (cd "$2" && valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$1" 2>callgrind.log)
  callgrind_annotate "$2/callgrind.out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}
instructions=$(instructionsOf "$kelb" .)
callgrind_annotate callgrind.out | grep -A8 '^Ir *file:function' | tail -n +3
negativeInstructions=$(instructionsOf "$kelb" negative)
floorInstructions=$(instructionsOf "$floor" .)
echo "values 0 to 40: $instructions; with negative values: $negativeInstructions (before the 16-bit pass: $negativeBefore);"
echo "kelb without the item pass: $floorInstructions"

echo
echo "== Peak memory (max RSS)"
# Both references are linked as kelb is (statically), so that a difference
# is kelb's own memory and not a loader's.
/usr/bin/time -f %M -o kelb.rss "$kelb"
/usr/bin/time -f %M -o floor.rss "$floor"
/usr/bin/time -f %M -o read.rss "$readOnly"
kelbRss=$(cat kelb.rss)
floorRss=$(cat floor.rss)
readRss=$(cat read.rss)
echo "kelb ${kelbRss} KiB, kelb without the item pass ${floorRss} KiB, read_input_only (C library, static) ${readRss} KiB"

echo
echo "== Summary"
missed=0
check() {  # name, measured, target, holds (0 or 1)
  printf '%-52s %-12s target %-12s %s\n' "$1" "$2" "$3" "$([ "$4" = 1 ] && echo met || echo MISSED)"
  [ "$4" = 1 ] || missed=1
}
holds() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) }'; }
portRatio=$(awk -v r="$portRatio" 'BEGIN { printf "%.3f", r }')
floorRatio=$(awk -v r="$floorRatio" 'BEGIN { printf "%.3f", r }')
check "item pass: 32-bit pairs time / 16-bit pairs time" "$narrowSpeedup" ">= 1.4" "$(awk -v r="$narrowSpeedup" 'BEGIN { print (r >= 1.4) }')"
echo "(item pass alone, 5000 items: the 32-bit kernel is $passSpeedup times as fast as the plain pass)"
check "wall time kelb / scalar port (rounds' median)" "$portRatio" "<= 0.25" "$(holds "$portRatio" 0.25)"
check "wall time kelb / kelb without item pass (median)" "$floorRatio" "<= 2.5" "$(holds "$floorRatio" 2.5)"
echo "(fastest runs: kelb / scalar port $portFastest, kelb / kelb without the item pass $floorFastest)"
check "instructions of one kelb run, values 0 to 40" "$instructions" "<= 8000000" "$((instructions <= 8000000))"
check "instructions, negative values (before: $negativeBefore)" "$negativeInstructions" "<= +5 %" \
  "$((negativeInstructions * 100 <= negativeBefore * 105))"
check "max RSS kelb - kelb without item pass (KiB)" "$((kelbRss - floorRss))" "<= 1024" "$((kelbRss - floorRss <= 1024))"
exit "$missed"
