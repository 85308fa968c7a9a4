#!/usr/bin/env bash
# One command for the performance figures: builds with the benchmarks on, runs
# them, then measures a whole kelb run on the generated 5000-item kelb.in
# (values 0 to 40, limit 40000) against the floor process (a static program
# that only reads kelb.in whole and writes a fixed kelb.out), the scalar port
# and kelb without its item pass (wall time, in alternating rounds), alone
# and against those (instructions, callgrind; also on an input with negative
# values, which takes the 32-bit pass) and against kelb without its item pass
# (peak memory), the manual's xargs recipe over 10,000 small jobs with kelb
# and with the floor process (bench/many_jobs.sh), and its parallel recipe
# over ssh against its xargs recipe (bench/many_jobs_ssh.sh). Every figure is
# printed beside its target; the script ends with status 1 when a target is
# missed.
#
# The kernel figures compare the AVX-512 kernels with the AVX2 ones where the
# processor has both; valgrind has no AVX-512, so under callgrind kelb runs
# its AVX2 kernels, which is what the instruction targets are set for.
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
tree=$PWD
for tool in /usr/bin/time valgrind callgrind_annotate awk; do
  command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool (see the top of this script)" >&2; exit 2; }
done
build=${KELB_BENCH_BUILD:-build-bench}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELB_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"${KELB_BENCH_JOBS:-$(nproc)}" >/dev/null
kelb=$(realpath "$build/src/kelb")
page=$(realpath "$build/doc/kelb.1")
port=$(realpath "$build/bench/scalar_port")
readOnly=$(realpath "$build/bench/read_input_only")
noPass=$(realpath "$build/bench/read_and_write_only")
floor=$(realpath "$build/bench/floor_process")
# One kelb run on the input with negative values, before the 16-bit pass came
# (commit 99b198f, all items through the 32-bit pass): the figure that input
# may not exceed by more than 5 %.
negativeBefore=13653832
# The same on this input just before the AVX-512 kernels and the reader's fast
# path (commit dd9e021): what it may not exceed now.
negativeToday=13641862

echo "== Benchmarks"
benchCsv=$(mktemp)
# Repeated in random order, so that a change of load on a shared machine
# falls on every kernel alike; each figure is the median of the repetitions.
"$build/bench/kelb_benchmarks" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
  --benchmark_report_aggregates_only=true --benchmark_out="$benchCsv" --benchmark_out_format=csv
medianOf() {  # benchmark name: its median real time (ns), or nothing
  awk -F, -v name="\"$1_median\"" '$1 == name { print $3 }' "$benchCsv"
}
# The kernel the driver uses is the first listed.
first=$("$build/bench/kelb_benchmarks" --benchmark_list_tests | awk -F/ '$1 == "ItemSequence" && $2 != "reference" { print $2; exit }')
passSpeedup=$(awk -v r="$(medianOf ItemSequence/reference/5000)" -v k="$(medianOf "ItemSequence/$first/pairs/5000")" \
  -v name="$first" 'BEGIN { printf "%.1f (%s)", r / k, name }')
narrowSpeedup=$(awk -v w="$(medianOf "ItemSequence/$first/pairs/5000")" -v n="$(medianOf "ItemSequence/$first/narrow-pairs/5000")" \
  'BEGIN { printf "%.2f", w / n }')
# AVX-512 against AVX2, both pair kernels, where this processor has both.
avx512Narrow=$(medianOf ItemSequence/avx512/narrow-pairs/5000)
avx2Narrow=$(medianOf ItemSequence/avx2/narrow-pairs/5000)
avx512Wide=$(medianOf ItemSequence/avx512/pairs/5000)
avx2Wide=$(medianOf ItemSequence/avx2/pairs/5000)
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
compare "kelb without the item pass" "$noPass"
noPassRatio=$ratio
noPassFastest=$fastestRatio
compare "the floor process" "$floor"
floorRatio=$ratio
floorFastest=$fastestRatio

echo
echo "== Many jobs: the manual's xargs -P recipe over 10,000 small jobs"
"$tree/bench/many_jobs.sh" "$kelb" "$floor" | tee many_jobs.txt
manyJobsRatio=$(awk '/^throughput kelb \/ floor / { print $5 }' many_jobs.txt)

echo
echo "== Many jobs: the manual's parallel recipe over ssh against its xargs recipe, 2,000 jobs"
# Without parallel or sshd it skips (77) and says why: no figure then.
"$tree/bench/many_jobs_ssh.sh" "$kelb" "$page" "$work/many-jobs-ssh" | tee many_jobs_ssh.txt ||
  [ "$?" = 77 ]
sshRatio=$(awk '/^time parallel \/ xargs / { print $5 }' many_jobs_ssh.txt)

echo
echo "== Instructions of one kelb run (callgrind, start-up and I/O included)"
instructionsOf() {  # program, directory
  (cd "$2" && valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$1" 2>callgrind.log)
  callgrind_annotate "$2/callgrind.out" | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}
instructions=$(instructionsOf "$kelb" .)
callgrind_annotate callgrind.out | grep -A8 '^Ir *file:function' | tail -n +3
negativeInstructions=$(instructionsOf "$kelb" negative)
noPassInstructions=$(instructionsOf "$noPass" .)
floorInstructions=$(instructionsOf "$floor" .)
# The reader's share: kelb without the item pass less the floor, per item line.
readerPerLine=$(awk -v k="$noPassInstructions" -v f="$floorInstructions" 'BEGIN { printf "%.1f", (k - f) / 5000 }')
echo "values 0 to 40: $instructions; with negative values: $negativeInstructions (before the 16-bit pass: $negativeBefore);"
echo "kelb without the item pass: $noPassInstructions; the floor process: $floorInstructions"

echo
echo "== Peak memory (max RSS)"
# Both references are linked as kelb is (statically), so that a difference
# is kelb's own memory and not a loader's.
/usr/bin/time -f %M -o kelb.rss "$kelb"
/usr/bin/time -f %M -o floor.rss "$noPass"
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
noPassRatio=$(awk -v r="$noPassRatio" 'BEGIN { printf "%.3f", r }')
floorRatio=$(awk -v r="$floorRatio" 'BEGIN { printf "%.3f", r }')
check "item pass ($first): 32-bit pairs time / 16-bit pairs time" "$narrowSpeedup" ">= 1.4" "$(awk -v r="$narrowSpeedup" 'BEGIN { print (r >= 1.4) }')"
echo "(item pass alone, 5000 items: the 32-bit kernel is $passSpeedup times as fast as the plain pass)"
if [ -n "$avx512Narrow" ] && [ -n "$avx2Narrow" ]; then
  narrowWidth=$(awk -v a="$avx512Narrow" -v b="$avx2Narrow" 'BEGIN { printf "%.3f", a / b }')
  wideWidth=$(awk -v a="$avx512Wide" -v b="$avx2Wide" 'BEGIN { printf "%.3f", a / b }')
  check "item pass: AVX-512 / AVX2 16-bit pairs time" "$narrowWidth" "<= 0.8" "$(holds "$narrowWidth" 0.8)"
  echo "(AVX-512 / AVX2 32-bit pairs time: $wideWidth; medians $avx512Narrow / $avx2Narrow ns and $avx512Wide / $avx2Wide ns)"
else
  echo "item pass: AVX-512 / AVX2 16-bit pairs time: not measured, this processor lacks one of them"
fi
check "wall time kelb / floor process (rounds' median)" "$floorRatio" "<= 1.8" "$(holds "$floorRatio" 1.8)"
check "wall time kelb / scalar port (rounds' median)" "$portRatio" "<= 0.25" "$(holds "$portRatio" 0.25)"
check "wall time kelb / kelb without item pass (median)" "$noPassRatio" "<= 2.5" "$(holds "$noPassRatio" 2.5)"
echo "(fastest runs: kelb / floor $floorFastest, kelb / scalar port $portFastest, kelb / kelb without the item pass $noPassFastest)"
check "many jobs: xargs recipe throughput, kelb / floor" "$manyJobsRatio" ">= 0.9" \
  "$(awk -v r="$manyJobsRatio" 'BEGIN { print (r >= 0.9) }')"
if [ -n "$sshRatio" ]; then
  check "many jobs: parallel over ssh / xargs recipe, time" "$sshRatio" "<= 3" "$(holds "$sshRatio" 3)"
else
  echo "many jobs: parallel over ssh / xargs recipe: not measured (see above)"
fi
check "instructions of one kelb run, values 0 to 40" "$instructions" "<= 6600000" "$((instructions <= 6600000))"
check "reader: instructions per item line over the floor" "$readerPerLine" "<= 60" "$(holds "$readerPerLine" 60)"
check "instructions, negative values (today: $negativeToday)" "$negativeInstructions" "<= today" \
  "$((negativeInstructions <= negativeToday))"
check "instructions, negative values (before 16-bit: $negativeBefore)" "$negativeInstructions" "<= +5 %" \
  "$((negativeInstructions * 100 <= negativeBefore * 105))"
check "max RSS kelb - kelb without item pass (KiB)" "$((kelbRss - floorRss))" "<= 1024" "$((kelbRss - floorRss <= 1024))"
exit "$missed"
