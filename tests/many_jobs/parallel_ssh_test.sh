#!/usr/bin/env bash
# The manual's GNU parallel recipe, run as the page prints it, over ssh: an
# sshd of the test's own listens on 127.0.0.1 on a port of its own, with a
# host key and a user key made for this run in the work directory, and the
# recipe's two machines, node1 and node2, are two names for it in an ssh
# configuration of the test's own. The jobs (some fail: a bad token, no
# kelb.in, a directory gone since the list was made) must run remotely on
# both, a batch to a login, and leave what kelb alone leaves and one status
# line each. Once the failed ones are mended, runs stopped by INT and by TERM
# while one of them hangs (its kelb.in a FIFO) must leave no job running and
# no status line but the right ones, and the same commands must then run
# those without a line of 0 and no other. sshd is stopped on the way out,
# also after a failure, and checked gone by process id.
#   parallel_ssh_test.sh KELB RENDERED_PAGE WORK_DIR
packageHint="apt-get install parallel openssh-server openssh-client man-db bsdextrautils"
source "$(dirname "$0")/many_jobs_common.sh"

needCommands parallel ssh ssh-keygen /usr/sbin/sshd setsid mkfifo man col perl
readonly JOB_COUNT=120 FAIL_EVERY=50 BATCH=10
readonly NODES="node1 node2"

printedBlocks "kelb-jobs.sh" "job list" "parallel run"
scriptBlock=${blocks[0]} listBlock=${blocks[1]} runBlock=${blocks[2]}
grep -q -- "--sshlogin ${NODES// /,} " <<<"$runBlock" || fail "the recipe does not run on $NODES: $runBlock"
# The page's batches of 100 become batches of $BATCH, so that the test's
# jobs make several.
grep -q -- ' -n 100 ' <<<"$runBlock" || fail "the recipe does not run batches of 100 (-n 100): $runBlock"
run=${runBlock/ -n 100 / -n $BATCH }

# After a failure: a run in the background is stopped, and a job left
# hanging on its FIFO let go, before sshd stops.
runPid='' runStart=''
stopRun() {
  ! isRunning "$runPid" "$runStart" || { kill -TERM -- "-$runPid"; wait "$runPid" || true; }
  [ ! -p "${hanging:-}/kelb.in" ] || exec 3<>"$hanging/kelb.in" 3>&-
}
trap 'status=$?; stopRun; stopDaemons "$status"' EXIT
startSshd $NODES
for node in $NODES; do
  remote=$(ssh -F "$ssh/ssh_config" "$node" 'echo "$HOME"; command -v kelb' 2>&1) || {
    echo "the end of sshd's log:" >&2
    tail -n 20 "$ssh/sshd.log" >&2
    fail "no login to $node over ssh: $remote"
  }
  [ "$remote" = "$HOME"$'\n'"$kelb" ] || fail "the remote login has, as HOME and kelb, $remote, not $HOME and $kelb"
done

makeReferences
makeJobs "$JOB_COUNT" "$FAIL_EVERY" gone
writeJobsScript "$scriptBlock"
cd "$work"
bash -c "$listBlock"
[ "$(sort jobs.txt)" = "$(printf '%s\n' "${!kindOf[@]}" | sort)" ] || fail "jobs.txt does not list every job directory"
removeGoneJobs
# parallel's ssh, which notes each login's machine in logins.txt.
cat >"$ssh/ssh" <<EOF
#!/bin/sh
for arg; do
  case \$arg in node*) echo "\$arg" >>"$work/logins.txt"; break ;; esac
done
exec ssh -F "$ssh/ssh_config" "\$@"
EOF
chmod +x "$ssh/ssh"
export PARALLEL_SSH=$ssh/ssh PARALLEL_HOME=$work/parallel-home

# runs: the recipe's commands, which say nothing on standard error (parallel
# ends with the number of batches that failed).
runs() {
  rm -f logins.txt
  bash -c "$run" </dev/null >run.out 2>run.err || true
  [ ! -s run.err ] || fail "the recipe said: $(cat run.err)"
}

# --- the first run ------------------------------------------------------------

# parallel makes batches of at most -n jobs, fewer when the jobs do not fill
# every job slot (-j on each machine): at most that many logins.
perMachine=$(grep -oE -- ' -j [0-9]+ ' <<<"$runBlock" | tr -dc 0-9)
[ -n "$perMachine" ] || fail "the recipe names no job slots a machine (-j): $runBlock"
readonly SLOTS=$((perMachine * $(wc -w <<<"$NODES")))
mapfile -t listed <jobs.txt
runs
expectJobResults "the jobs run over ssh did not leave what kelb alone leaves"
expectStatusLines "the status lines are not one per job with its exit status" status.txt "${listed[@]}"
logins=$(wc -l <logins.txt)
batches=$(((JOB_COUNT + BATCH - 1) / BATCH))
((logins <= (batches > SLOTS ? batches : SLOTS))) ||
  fail "$logins logins for $JOB_COUNT jobs in batches of $BATCH, more than the $batches batches or $SLOTS job slots"
# More batches than one machine's slots: both machines ran some.
machines=$(sort -u logins.txt | paste -sd' ')
[ "$machines" = "$NODES" ] || fail "the jobs ran on $machines, not over ssh on each of $NODES"
failed=$(grep -v '^0 ' status.txt | cut -d' ' -f2 | sort)
[ "$failed" = "$(failingJobs)" ] || fail "the failed jobs' listing gave: $failed"

# --- runs stopped while a job hangs ----------------------------------------------

# Mended, the failed jobs run again; one of them hangs on a kelb.in that is a
# FIFO until the test opens it.
mendFailedJobs
hanging=$(head -n 1 <<<"$failed")
rm "$hanging/kelb.in"
mkfifo "$hanging/kelb.in"

# A process whose current directory is $1: a job running there.
jobRunningIn() {
  for link in /proc/[0-9]*/cwd; do
    [ "$(readlink "$link" 2>/dev/null)" != "$1" ] || { echo "${link//[^0-9]/}"; return 0; }
  done
  return 1
}

# stoppedRun SIGNAL: the recipe's commands, sent SIGNAL (INT as Ctrl+C sends
# it, TERM as kill does) once the hanging job's batch is the only one that
# runs. They must leave no job running, and status lines of 0 only (every
# job succeeds now), each job's once at most, those of the jobs that
# succeeded before among them, and none of the hanging job.
stoppedRun() {
  local signal=$1 kept
  mapfile -t kept < <(sed -n 's/^0 //p' status.txt)
  rm -f logins.txt
  setsid bash -c "$run" </dev/null >run.out 2>run.err &
  runPid=$!
  runStart=$(startTime "$runPid")
  local deadline=$((SECONDS + 120))
  until jobRunningIn "$hanging" >/dev/null && [ "$(sshSessions)" = 1 ]; do
    ((SECONDS < deadline)) || fail "the hanging job's batch was not the only one left within 120 s"
    isRunning "$runPid" "$runStart" || fail "the run ended while a job hung: $(cat run.err)"
    sleep 0.2
  done
  # To the run's process group, which this test's child leads: no other
  # process can take it over while the child is unreaped.
  isRunning "$runPid" "$runStart" && kill "-$signal" -- "-$runPid"
  wait "$runPid" || true
  deadline=$((SECONDS + 30))
  until [ "$(sshSessions)" = 0 ]; do
    ((SECONDS < deadline)) || fail "the run stopped by $signal left $(sshSessions) ssh sessions running"
    sleep 0.2
  done
  local left
  ! left=$(jobRunningIn "$hanging") || fail "the run stopped by $signal left a job running in $hanging (process $left)"
  local found unexpected
  found=$(statusLines status.txt)
  unexpected=$(comm -13 <(for dir in "${listed[@]}"; do echo "0 $dir"; done | sort) - <<<"$found")
  [ -z "$unexpected" ] || fail "the run stopped by $signal left the status lines: $unexpected"
  [ -z "$(uniq -d <<<"$found")" ] || fail "the run stopped by $signal left a job two lines: $(uniq -d <<<"$found")"
  for dir in "${kept[@]}"; do
    grep -qxF "0 $dir" <<<"$found" || fail "the run stopped by $signal lost the status line of $dir"
  done
  ! grep -qxF "0 $hanging" <<<"$found" || fail "the hanging job $hanging has a status line of 0"
}

stoppedRun INT
stoppedRun TERM

# With the FIFO a kelb.in again, the same commands run the jobs without a
# status line of 0, and no other.
rm "$hanging/kelb.in"
printf '%s' "${inputOf[worked]}" >"$hanging/kelb.in"
runs
expectOnlyFailedJobsRunAgain
for dir in $failed; do kindOf[$dir]=worked; done
expectStatusLines "after the rerun not every job has its status line of 0" status.txt "${listed[@]}"
echo "the manual's parallel recipe ran $JOB_COUNT jobs over ssh on $NODES in batches of $BATCH with $logins logins, $(wc -l <<<"$failed") of them failing; mended, stopped by INT and by TERM while one hung, the same commands ran the rest"
