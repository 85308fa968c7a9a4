#!/usr/bin/env bash
# The manual's GNU parallel recipe, run as the page prints it, over ssh: an
# sshd of the test's own listens on 127.0.0.1 on a port of its own, with a
# host key and a user key made for this run in the work directory, and the
# recipe's two machines, node1 and node2, are two names for it in an ssh
# configuration of the test's own. The jobs (some fail: a bad token, no
# kelb.in, a directory gone since the list was made) must run remotely on
# both, a batch to a login, and leave what kelb alone leaves and one status
# line each. A run stopped by TERM while a job hangs (its kelb.in a FIFO)
# must leave the status lines of the batches that ended and no other, and
# the same commands must then run the rest; after the failed jobs are
# mended, those again and no other. sshd is stopped on the way out, also
# after a failure, and checked gone by process id.
#   parallel_ssh_test.sh KELB RENDERED_PAGE WORK_DIR
packageHint="apt-get install parallel openssh-server openssh-client man-db bsdextrautils"
source "$(dirname "$0")/many_jobs_common.sh"

needCommands parallel ssh ssh-keygen /usr/sbin/sshd setsid mkfifo man col perl
readonly JOB_COUNT=120 FAIL_EVERY=50 BATCH=10
readonly NODES="node1 node2"

scriptBlock=$(manualBlock 1)
listBlock=$(manualBlock 2)
runBlock=$(manualBlock 3)
expectPrinted "$scriptBlock" "kelb-jobs.sh"
expectPrinted "$listBlock" "job list"
expectPrinted "$runBlock" "parallel run"
grep -q -- "--sshlogin ${NODES// /,} " <<<"$runBlock" || fail "the recipe does not run on $NODES: $runBlock"
# The page's batches of 100 become batches of $BATCH, so that the test's
# jobs make several.
grep -q -- ' -n 100 ' <<<"$runBlock" || fail "the recipe does not run batches of 100 (-n 100): $runBlock"
run=${runBlock/ -n 100 / -n $BATCH }

trap 'stopDaemons $?' EXIT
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

# The jobs without a status line of 0, in the order of jobs.txt: those a
# run of the commands takes up.
jobsToRun() {
  grep -vxF -f <(sed -n 's/^0 //p' status.txt) jobs.txt || true
}

# --- a run stopped while a job hangs ------------------------------------------

# The 15th job, of the second batch, hangs on a kelb.in that is a FIFO until
# the test opens it.
mapfile -t listed <jobs.txt
hanging=${listed[14]}
[ "${kindOf[$hanging]}" = worked ] || [ "${kindOf[$hanging]}" = beyond-limit ] || fail "$hanging is not a good job"
rm "$hanging/kelb.in"
mkfifo "$hanging/kelb.in"
rm -f logins.txt
setsid bash -c "$run" </dev/null >run.out 2>run.err &
runPid=$!
runStart=$(startTime "$runPid")
stalled=("${listed[@]:10:BATCH}")
deadline=$((SECONDS + 120))
until [ "$(cat status.txt 2>/dev/null | wc -l)" = $((JOB_COUNT - BATCH)) ]; do
  ((SECONDS < deadline)) || fail "no status lines of the batches but the hanging one within 120 s: $(wc -l <status.txt)"
  isRunning "$runPid" "$runStart" || fail "the run ended while a job hung: $(cat run.err)"
  sleep 0.2
done
# TERM, as kill sends it, to the run's process group, which this test's child
# leads and no other process can take over while the child is unreaped.
isRunning "$runPid" "$runStart" && kill -TERM -- "-$runPid"
wait "$runPid" || true
deadline=$((SECONDS + 30))
until [ "$(sshSessions)" = 0 ]; do
  ((SECONDS < deadline)) || fail "the stopped run left $(sshSessions) ssh sessions running"
  sleep 0.2
done
# No job of the stopped run is left, remote or not.
for link in /proc/[0-9]*/cwd; do
  [ "$(readlink "$link" 2>/dev/null)" != "$hanging" ] && continue
  exec 3<>"$hanging/kelb.in" 3>&-  # lets the job that hangs on it go
  fail "the stopped run left a job running in $hanging (process ${link//[^0-9]/})"
done
others=()
for dir in "${listed[@]}"; do
  [[ " ${stalled[*]} " == *" $dir "* ]] || others+=("$dir")
done
expectStatusLines "the stopped run did not leave the status lines of exactly the batches that ended" \
  status.txt "${others[@]}"
# More batches than one machine's slots (-j): both machines ran some.
machines=$(sort -u logins.txt | paste -sd' ')
[ "$machines" = "$NODES" ] || fail "the jobs ran on $machines, not over ssh on each of $NODES"

# The same commands, with the FIFO a kelb.in again, run the jobs without a
# status line of 0 and no other.
rm "$hanging/kelb.in"
printf '%s' "${inputOf[${kindOf[$hanging]}]}" >"$hanging/kelb.in"
sed -n 's/^0 //p' status.txt >succeeded.txt
markNotToRunAgain succeeded.txt
toRun=$(jobsToRun | wc -l)
runs
expectJobResults "the jobs run over ssh did not leave what kelb alone leaves" succeeded.txt
expectStatusLines "the status lines are not one per job with its exit status" status.txt "${listed[@]}"
logins=$(wc -l <logins.txt)
((logins == (toRun + BATCH - 1) / BATCH)) || fail "$logins logins for $toRun jobs in batches of $BATCH"
failed=$(grep -v '^0 ' status.txt | cut -d' ' -f2 | sort)
[ "$failed" = "$(failingJobs)" ] || fail "the failed jobs' listing gave: $failed"

# --- the rerun of the failed jobs ----------------------------------------------

mendFailedJobs
runs
expectOnlyFailedJobsRunAgain
for dir in $failed; do kindOf[$dir]=worked; done
expectStatusLines "after the rerun not every job has its status line of 0" status.txt "${listed[@]}"
echo "the manual's parallel recipe ran $JOB_COUNT jobs over ssh on $NODES in batches of $BATCH, $(wc -l <<<"$failed") of them failing; stopped by TERM it left the status lines of the batches that ended, and the same commands ran the rest, then the failed jobs alone"
