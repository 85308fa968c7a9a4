#!/usr/bin/env bash
# The manual's recipe for many jobs on one machine, find and xargs with its
# kelb-jobs.sh, run as the page prints it over job directories of which some
# fail (a bad token, no kelb.in): every job must leave what kelb alone
# leaves and one status line with its exit status, the one without kelb.in
# kelb's File not found report. Run again with kelb off the PATH, every job
# must fail with 127 and a status line that says what the shell said.
#   local_xargs_test.sh KELB RENDERED_PAGE WORK_DIR
packageHint="apt-get install findutils man-db bsdextrautils"
source "$(dirname "$0")/many_jobs_common.sh"

needCommands find xargs sh man col perl
readonly JOB_COUNT=60 FAIL_EVERY=20

printedBlocks "kelb-jobs.sh" "xargs run"
scriptBlock=${blocks[0]} runBlock=${blocks[1]}

makeReferences
cd "$work"
# find names the job directories jobs/N, from the work directory.
jobsDir=jobs
makeJobs "$JOB_COUNT" "$FAIL_EVERY"
writeJobsScript "$scriptBlock"

# xargs ends with 123 when a command it ran failed.
readonly SOME_FAILED=123
status=0
PATH="$(dirname "$kelb"):$PATH" bash -c "$runBlock" || status=$?
[ "$status" = "$SOME_FAILED" ] || fail "the recipe ended with $status, not xargs' $SOME_FAILED for a failed job"
# The job without kelb.in leaves kelb's report, which says File not found.
expectJobResults "the recipe's jobs did not leave what kelb alone leaves"
expectStatusLines "the status lines are not one per job with its exit status" status.txt "${!kindOf[@]}"
failed=$(grep -v '^0 ' status.txt | cut -d' ' -f2 | sort)
[ "$failed" = "$(failingJobs)" ] || fail "the failed jobs' listing gave: $failed"

# Without kelb on the PATH every job fails with the shell's 127 and its
# words; report.txt, made before the shell looks kelb up, stays empty.
mkdir -p "$work/bin"
for tool in sh find xargs; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
PATH=$work/bin command -v kelb >/dev/null && fail "kelb is still on the PATH $work/bin"
status=0
PATH=$work/bin "$BASH" -c "$runBlock" || status=$?
[ "$status" = "$SOME_FAILED" ] || fail "the recipe ended with $status without kelb, not xargs' $SOME_FAILED"
expected=$(for dir in "${!kindOf[@]}"; do echo "127 $dir kelb: not found"; done | sort)
[ "$(statusLines status.txt)" = "$expected" ] || fail "without kelb the status lines are: $(head -n 3 status.txt)"
for dir in "${!kindOf[@]}"; do
  [ ! -s "$dir/report.txt" ] || fail "$dir/report.txt is not empty without kelb: $(cat "$dir/report.txt")"
done
echo "the manual's xargs recipe ran $JOB_COUNT jobs, $(wc -l <<<"$failed") of them failing, each with its status line, and again without kelb on the PATH"
