#!/usr/bin/env bash
# One command for the performance figures: builds with the benchmarks on, runs
# them, then measures a whole kelb run on the generated 5000-item kelb.in
# against the scalar port (wall time), alone (instructions, callgrind) and
# against the program that only reads the input (peak memory).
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

echo "== Benchmarks"
benchCsv=$(mktemp)
"$build/bench/kelb_benchmarks" --benchmark_out="$benchCsv" --benchmark_out_format=csv
# The plain pass over the kernel the driver uses (the first listed), 5000 items.
passSpeedup=$(awk -F, '$1 ~ /^"ItemSequence\/reference\/5000"/ { r = $3 }
  $1 ~ /^"ItemSequence\/[a-z0-9]+\/pairs\/5000"/ && !k { k = $3; name = $1 }
  END { gsub(/"|ItemSequence\/|\/pairs\/5000/, "", name); printf "%.1f (%s)", r / k, name }' "$benchCsv")
rm -f "$benchCsv"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_input" "$work"
cd "$work"

# Both give the same answer, or the comparison means nothing.
"$port" && mv kelb.out port.out
"$kelb" && cmp kelb.out port.out

echo
echo "== Wall time, whole runs on 5000 items"
# The machine may be shared: kelb and the port are timed in alternating rounds,
# so that both see the same load, and the ratio is the median of the rounds'.
rounds=40
if command -v hyperfine >/dev/null; then
  echo "(hyperfine, $rounds rounds of 6 runs each)"
  timeRound() {  # prints median and fastest seconds of kelb, then of the port
    hyperfine -N --warmup 2 --runs 6 --style none --export-csv round.csv "$kelb" "$port" >/dev/null 2>&1
    awk -F, 'NR == 2 { k = $4 " " $7 } NR == 3 { p = $4 " " $7 } END { print k, p }' round.csv
  }
else
  echo "(hyperfine not installed: $rounds rounds of 6 timed runs each)"
  timesOf6() {  # median and fastest seconds
    for _ in $(seq 6); do
      local start end
      start=$(date +%s%N); "$1"; end=$(date +%s%N)
      echo $((end - start))
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.9f %.9f", (t[3] + t[4]) / 2e9, t[1] / 1e9 }'
  }
  timeRound() { echo "$(timesOf6 "$kelb") $(timesOf6 "$port")"; }
fi
for _ in $(seq "$rounds"); do timeRound; done >rounds.txt
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
kelbTime=$(awk '{ print $1 }' rounds.txt | median)
portTime=$(awk '{ print $3 }' rounds.txt | median)
ratio=$(awk '{ print $1 / $3 }' rounds.txt | median)
ratioSpread=$(awk '{ print $1 / $3 }' rounds.txt | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f to %.3f", lo, hi }')
# The fastest run of each is the one least disturbed by other load.
fastestRatio=$(awk 'NR == 1 || $2 < k { k = $2 } NR == 1 || $4 < p { p = $4 } END { printf "%.3f", k / p }' rounds.txt)
printf 'kelb %.2f ms, scalar port %.2f ms (medians); ratio per round %s; fastest runs %s\n' \
  "$(awk -v t="$kelbTime" 'BEGIN { print t * 1000 }')" "$(awk -v t="$portTime" 'BEGIN { print t * 1000 }')" \
  "$ratioSpread" "$fastestRatio"

echo
echo "== Instructions of one kelb run (callgrind, start-up and I/O included)"
valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$kelb" 2>callgrind.log
instructions=$(callgrind_annotate callgrind.out | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
callgrind_annotate callgrind.out | grep -A8 '^Ir *file:function' | tail -n +3

echo
echo "== Peak memory (max RSS)"
# read_input_only is linked as kelb is (statically), so that the difference is
# kelb's own memory and not the C library's loading.
/usr/bin/time -f %M -o kelb.rss "$kelb"
/usr/bin/time -f %M -o read.rss "$readOnly"
kelbRss=$(cat kelb.rss)
readRss=$(cat read.rss)
echo "kelb ${kelbRss} KiB, read_input_only ${readRss} KiB"

echo
echo "== Summary"
missed=0
check() {  # name, measured, target, holds (0 or 1)
  printf '%-48s %-12s target %-12s %s\n' "$1" "$2" "$3" "$([ "$4" = 1 ] && echo met || echo MISSED)"
  [ "$4" = 1 ] || missed=1
}
ratio=$(awk -v r="$ratio" 'BEGIN { printf "%.3f", r }')
check "wall time kelb / scalar port (rounds' median)" "$ratio" "<= 0.25" "$(awk -v r="$ratio" 'BEGIN { print (r <= 0.25) }')"
echo "(fastest kelb run / fastest port run: $fastestRatio)"
echo "(item pass alone, 5000 items: the kernel is $passSpeedup times as fast as the plain pass)"
check "instructions of one kelb run" "$instructions" "<= 20000000" "$((instructions <= 20000000))"
check "max RSS kelb - read_input_only (KiB)" "$((kelbRss - readRss))" "<= 1024" "$((kelbRss - readRss <= 1024))"
exit "$missed"
