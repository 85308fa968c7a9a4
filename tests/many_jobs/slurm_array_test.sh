#!/usr/bin/env bash
# The manual's Slurm job array, run as the page prints it against a real
# Slurm on this machine: munged, slurmctld and slurmd of the test's own,
# configured in the work directory (127.0.0.1 only, its own munge key and
# socket, no accounting), over a few hundred job directories of which some
# fail (a bad token, no kelb.in, a directory gone since the list was made).
# Every job must leave what kelb alone leaves and its status line (the gone
# one's with the shell's words), every array task with a failed job must end
# FAILED and the others COMPLETED; after the failed jobs are mended, the
# same submission must run those again and no other. Every daemon is stopped
# on the way out, also after a failure, and checked gone by process id.
#   slurm_array_test.sh KELB RENDERED_PAGE WORK_DIR
packageHint="apt-get install slurmctld slurmd slurm-client munge man-db bsdextrautils"
source "$(dirname "$0")/many_jobs_common.sh"

needCommands slurmctld slurmd sbatch squeue scontrol scancel sinfo munged mungekey munge man col perl
# slurmd starts each job as the user who submitted it, which takes root.
[ "$(id -u)" = 0 ] || skip "slurmd runs jobs only as root"

# The job count and the directories a task runs: small enough for a quick
# test, with several tasks. The submission's 1000 becomes this number.
readonly JOB_COUNT=300 CHUNK=40 FAIL_EVERY=100

printedBlocks "kelb-jobs.sh" "job list" "batch script" "submission"
jobsScriptBlock=${blocks[0]} listBlock=${blocks[1]} scriptBlock=${blocks[2]} submitBlock=${blocks[3]}
[ "$(grep -o 1000 <<<"$submitBlock" | wc -l)" = 2 ] ||
  fail "the submission does not name its 1000 directories a task twice (array size and argument): $submitBlock"
submit=${submitBlock//1000/$CHUNK}

# --- the daemons ---------------------------------------------------------------

mkdir -p "$work/munge" "$work/run" "$work/slurm"
chmod 0700 "$work/munge"
socket=$work/run/munge.socket
mungekey --create --keyfile="$work/munge/munge.key"
conf=$work/slurm/slurm.conf

# The configuration, on new ports each time.
writeSlurmConf() {
  local controllerPort nodePort
  controllerPort=$(freePort)
  nodePort=$(freePort)
  while [ "$nodePort" = "$controllerPort" ]; do nodePort=$(freePort); done
  cat >"$conf" <<EOF
ClusterName=kelbtest
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$controllerPort
SlurmdPort=$nodePort
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
# The node's CPUs are these, whatever the machine has: two tasks at a time.
SlurmdParameters=config_overrides
ReturnToService=2
NodeName=kelbnode NodeAddr=127.0.0.1 CPUs=16 State=UNKNOWN
PartitionName=kelb Nodes=kelbnode Default=YES MaxTime=INFINITE State=UP
EOF
}
export SLURM_CONF=$conf

# Jobs still queued or running when the test stops are cancelled first, so
# that no job step outlives slurmd.
onExit() {
  local status=$?
  if [ -n "${jobId:-}" ] && scontrol ping >/dev/null 2>&1; then
    scancel "$jobId" 2>/dev/null || true
    for _ in $(seq 50); do
      [ -z "$(squeue -h 2>/dev/null)" ] && break
      sleep 0.2
    done
  fi
  stopDaemons "$status"
}
trap onExit EXIT

# munged refuses a socket that not everybody can reach, as below a clone in
# a home or a mktemp -d that only its owner may enter, unless forced. Here
# root alone is its client (slurmd starts the jobs as root), so its socket
# may lie anywhere in the build tree.
startDaemon munged "$work/munge/munged.out" munged --foreground --force --socket="$socket" \
  --key-file="$work/munge/munge.key" --pid-file="$work/run/munged.pid" \
  --log-file="$work/munge/munged.log" --seed-file="$work/munge/munged.seed"
waitForDaemon munged 30 munge --socket="$socket" --no-input

# slurmctld and slurmd on new ports, from a clean state; fails when one of
# them found its port taken, after stopping the other.
nodeIdle() { [ "$(sinfo -h -n kelbnode -o %t)" = idle ]; }
startSlurm() {
  rm -rf "$work/slurm/state" "$work/slurm/spool"
  mkdir -p "$work/slurm/state" "$work/slurm/spool"
  writeSlurmConf
  startDaemon slurmctld "$work/slurm/slurmctld.out" slurmctld -D -f "$conf"
  waitForDaemon slurmctld 30 scontrol ping || return 1
  startDaemon slurmd "$work/slurm/slurmd.out" slurmd -D -N kelbnode -f "$conf"
  waitForDaemon slurmd 60 nodeIdle && return 0
  stopDaemon slurmctld || fail "slurmctld did not stop"
  return 1
}
for ((attempt = 1; ; attempt++)); do
  ! startSlurm || break
  ((attempt < PORT_ATTEMPTS)) || fail "slurmctld or slurmd found its port taken $PORT_ATTEMPTS times"
done

# --- the recipe ----------------------------------------------------------------

makeReferences
makeJobs "$JOB_COUNT" "$FAIL_EVERY" gone
writeJobsScript "$jobsScriptBlock"
cd "$work"
printf '%s\n' "$scriptBlock" >kelb-array.sh
export PATH="$(dirname "$kelb"):$PATH"
bash -c "$listBlock"
[ "$(sort jobs.txt)" = "$(printf '%s\n' "${!kindOf[@]}" | sort)" ] || fail "jobs.txt does not list every job directory"
removeGoneJobs
readonly TASKS=$(((JOB_COUNT + CHUNK - 1) / CHUNK))

# Submits the recipe and waits for every task to end.
runArray() {
  local submitted
  submitted=$(bash -c "$submit") || fail "sbatch failed: $submitted"
  jobId=$(awk '/^Submitted batch job / { print $4 }' <<<"$submitted")
  [ -n "$jobId" ] || fail "sbatch said: $submitted"
  local deadline=$((SECONDS + 300))
  while [ -n "$(squeue -h -j "$jobId" 2>/dev/null)" ]; do
    ((SECONDS < deadline)) || fail "job array $jobId still in the queue after 300 s"
    sleep 0.5
  done
}

# Each array task's state, as "task state" lines, task by task.
taskStates() {
  scontrol -o show job "$jobId" | awk '{
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^ArrayTaskId=/) task = substr($i, 13)
        if ($i ~ /^JobState=/) state = substr($i, 10)
      }
      print task, state }' | sort -n
}

# What each task should have ended as: FAILED when one of its jobs is in
# `failed` (a list of directories), else COMPLETED.
expectedStates() {
  local failed=$1
  awk -v chunk="$CHUNK" -v tasks="$TASKS" 'NR == FNR { failed[$0] = 1; next }
    $0 in failed { bad[int((FNR - 1) / chunk)] = 1 }
    END { for (t = 0; t < tasks; t++) print t, (t in bad ? "FAILED" : "COMPLETED") }' \
    <(printf '%s\n' "$failed") jobs.txt
}

# The status lines of each task: its own jobs, each with its status line.
expectTaskStatusLines() {
  for ((t = 0; t < TASKS; t++)); do
    mapfile -t taskJobs < <(sed -n "$((t * CHUNK + 1)),$(((t + 1) * CHUNK))p" jobs.txt)
    expectStatusLines "$1" "status.$t.txt" "${taskJobs[@]}"
  done
}

runArray
expectJobResults "the array's jobs did not leave what kelb alone leaves"
expectTaskStatusLines "the status lines are not one per job with its exit status"
failed=$(failingJobs)
states=$(taskStates)
[ "$states" = "$(expectedStates "$failed")" ] ||
  fail "the tasks ended as $(tr '\n' ',' <<<"$states"), not FAILED exactly where a job failed"
grep -q ' FAILED$' <<<"$states" && grep -q ' COMPLETED$' <<<"$states" ||
  fail "the jobs give no contrast of failed and completed tasks: $states"
for output in slurm-"$jobId"_*.out; do
  [ ! -s "$output" ] || fail "$output is not empty: $(cat "$output")"
done
firstJob=$jobId

# The same submission after the failed jobs are mended runs those alone.
mendFailedJobs
runArray
[ "$jobId" != "$firstJob" ] || fail "the rerun got the first run's job id"
expectOnlyFailedJobsRunAgain
# The mended jobs are worked examples now.
for dir in $failed; do kindOf[$dir]=worked; done
expectTaskStatusLines "after the rerun not every job has its status line of 0"
states=$(taskStates)
[ "$states" = "$(expectedStates "")" ] || fail "after the rerun the tasks ended as $(tr '\n' ',' <<<"$states")"
echo "the manual's job array ran $JOB_COUNT jobs in $TASKS tasks, $(wc -l <<<"$failed") of them failing, and reran those alone"
