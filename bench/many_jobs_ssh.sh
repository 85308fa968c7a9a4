#!/usr/bin/env bash
# The manual's GNU parallel recipe over ssh against its local xargs recipe,
# side by side over the same 2,000 job directories of the many-job tests'
# kinds (some fail), each as the page prints it: parallel on the two names
# of the parallel test's sshd (tests/many_jobs/many_jobs_common.sh), in
# alternating rounds. Prints the seconds of each, medians of the rounds, and
# their ratio: at most 3 is the target, which bench/run.sh checks.
#   bench/many_jobs_ssh.sh KELB RENDERED_PAGE WORK_DIR
packageHint="apt-get install parallel openssh-server openssh-client"
source "$(dirname "$0")/../tests/many_jobs/many_jobs_common.sh"

needCommands parallel ssh ssh-keygen /usr/sbin/sshd perl
readonly JOB_COUNT=${KELB_BENCH_JOB_COUNT:-2000} FAIL_EVERY=50 ROUNDS=${KELB_BENCH_ROUNDS:-5}

scriptBlock=$(manualBlock 1)
xargsBlock=$(manualBlock 2)
listBlock=$(manualBlock 3)
parallelBlock=$(manualBlock 4)
for block in "$scriptBlock" "$xargsBlock" "$listBlock" "$parallelBlock"; do
  [ -n "$block" ] || fail "the manual holds fewer than four blocks marked for $testName"
done

trap 'stopDaemons $?' EXIT
startSshd node1 node2
export PARALLEL_SSH="ssh -F $ssh/ssh_config" PARALLEL_HOME=$work/parallel-home
makeReferences
makeJobs "$JOB_COUNT" "$FAIL_EVERY"
writeJobsScript "$scriptBlock"
cd "$work"
bash -c "$listBlock"
export PATH="$(dirname "$kelb"):$PATH"
failedCount=$(failingJobs | wc -l)

# Seconds the block $1 takes from no status lines; every job must have its
# line, and the failed ones theirs.
timeBlock() {
  rm -f status.txt
  local start=$EPOCHREALTIME
  bash -c "$1" </dev/null >/dev/null 2>run.err || true
  local end=$EPOCHREALTIME
  [ "$(wc -l <status.txt)" = "$JOB_COUNT" ] && [ "$(grep -vc '^0 ' status.txt)" = "$failedCount" ] ||
    fail "the run did not give every job its status line: $(cat run.err)"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", e - s }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

timeBlock "$xargsBlock" >/dev/null  # warms the page cache
for _ in $(seq "$ROUNDS"); do
  echo "$(timeBlock "$xargsBlock") $(timeBlock "$parallelBlock")"
done >rounds.txt
xargsSeconds=$(awk '{ print $1 }' rounds.txt | median)
parallelSeconds=$(awk '{ print $2 }' rounds.txt | median)
ratio=$(awk '{ print $2 / $1 }' rounds.txt | median)
echo "$JOB_COUNT jobs, $failedCount of them failing, $ROUNDS rounds: xargs ${xargsSeconds} s, parallel over ssh on node1,node2 ${parallelSeconds} s (medians)"
# The last line, for bench/run.sh: the median of the rounds' ratios.
printf 'time parallel / xargs %.3f\n' "$ratio"
