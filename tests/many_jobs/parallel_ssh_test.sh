#!/usr/bin/env bash
# The manual's GNU parallel recipe, run as the page prints it, over ssh: an
# sshd of the test's own listens on 127.0.0.1 on a port of its own, with a
# host key and a user key made for this run in the work directory, and the
# recipe's two machines, node1 and node2, are two names for it in an ssh
# configuration of the test's own. Every job must run remotely and leave
# what kelb alone leaves, the job log one line per job with its exit status,
# the listing of failed jobs exactly those; after they are mended, the rerun
# must run those again and no other. sshd is stopped on the way out, also
# after a failure, and checked gone by process id.
#   parallel_ssh_test.sh KELB RENDERED_PAGE WORK_DIR
packageHint="apt-get install parallel openssh-server openssh-client man-db bsdextrautils"
source "$(dirname "$0")/many_jobs_common.sh"

needCommands parallel ssh ssh-keygen /usr/sbin/sshd man col perl
readonly JOB_COUNT=120 FAIL_EVERY=50
readonly NODES="node1 node2"

listBlock=$(manualBlock 1)
runBlock=$(manualBlock 2)
failedBlock=$(manualBlock 3)
rerunBlock=$(manualBlock 4)
expectPrinted "$listBlock" "job list"
expectPrinted "$runBlock" "parallel run"
expectPrinted "$failedBlock" "failed jobs' listing"
expectPrinted "$rerunBlock" "rerun"
for block in "$runBlock" "$rerunBlock"; do
  grep -q -- "--sshlogin ${NODES// /,} " <<<"$block" || fail "the recipe does not run on $NODES: $block"
done

# --- sshd ----------------------------------------------------------------------

ssh=$work/ssh
mkdir -p "$ssh"
chmod 0700 "$ssh"
ssh-keygen -q -t ed25519 -N '' -C kelb-test-host -f "$ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -C kelb-test-user -f "$ssh/user_key"
cp "$ssh/user_key.pub" "$ssh/authorized_keys"
port=$(freePort)
# The remote jobs find kelb on their PATH, as on a machine that installed it.
# parallel opens many sessions at once. The one key sshd accepts lies in the
# test's own directory, which only this user may enter; the checks of the
# directories above it (StrictModes) would refuse a build tree below /tmp.
cat >"$ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh/host_key
AuthorizedKeysFile $ssh/authorized_keys
StrictModes no
PidFile $ssh/sshd.pid
AllowUsers $(id -un)
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitTTY no
X11Forwarding no
AllowTcpForwarding no
SetEnv PATH=$(dirname "$kelb"):/usr/bin:/bin
MaxStartups 100
MaxSessions 100
EOF
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$ssh/host_key.pub")" >"$ssh/known_hosts"
cat >"$ssh/ssh_config" <<EOF
Host $NODES
  HostName 127.0.0.1
  Port $port
  User $(id -un)
  IdentityFile $ssh/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh/known_hosts
  StrictHostKeyChecking yes
  CheckHostIP no
  BatchMode yes
EOF
# Root's sshd keeps its unprivileged part in this directory, which the
# package's service would make.
[ "$(id -u)" != 0 ] || [ -d /run/sshd ] || mkdir -m 0755 /run/sshd

trap 'stopDaemons $?' EXIT
startDaemon sshd "$ssh/sshd.log" /usr/sbin/sshd -D -e -f "$ssh/sshd_config"
waitForDaemon sshd 30 grep -q "Server listening on 127.0.0.1 port $port" "$ssh/sshd.log"
for node in $NODES; do
  remote=$(ssh -F "$ssh/ssh_config" "$node" 'command -v kelb' 2>&1) || {
    echo "the end of sshd's log:" >&2
    tail -n 20 "$ssh/sshd.log" >&2
    fail "no login to $node over ssh: $remote"
  }
  [ "$remote" = "$kelb" ] || fail "the remote PATH finds $remote, not $kelb"
done

# --- the recipe ------------------------------------------------------------------

makeReferences
makeJobs "$JOB_COUNT" "$FAIL_EVERY"
cd "$work"
bash -c "$listBlock"
[ "$(sort jobs.txt)" = "$(printf '%s\n' "${!kindOf[@]}" | sort)" ] || fail "jobs.txt does not list every job directory"
loseInputs
# parallel's ssh, and its own files, are the test's: nothing in the home
# directory is read or written.
export PARALLEL_SSH="ssh -F $ssh/ssh_config" PARALLEL_HOME=$work/parallel-home
failed=$(failingJobs)
failedCount=$(grep -c . <<<"$failed")

# runs BLOCK: the block's exit status, which for parallel is the number of
# jobs that failed.
runs() {
  local status=0
  bash -c "$1" </dev/null >"$work/run.out" 2>"$work/run.err" || status=$?
  echo "$status"
}

# The job log's jobs, the last line of each: "host exit-status directory".
loggedJobs() {
  awk -F'\t' 'NR > 1 { last[$1] = $2 " " $7 " " $9 } END { for (n in last) print last[n] }' jobs.log |
    sed 's/ cd \(.*\) && kelb > report.txt$/ \1/' | sort -k3
}

status=$(runs "$runBlock")
[ "$status" = "$failedCount" ] || fail "parallel ended with $status, not the $failedCount jobs that failed: $(cat run.err)"
expectJobResults "the jobs run over ssh did not leave what kelb alone leaves"
expected=$(for dir in "${!kindOf[@]}"; do echo "${statusOf[${kindOf[$dir]}]} $dir"; done | sort -k2)
[ "$(loggedJobs | cut -d' ' -f2-)" = "$expected" ] || fail "the job log does not hold each job with its exit status"
hosts=$(loggedJobs | cut -d' ' -f1 | sort -u | paste -sd' ')
[ "$hosts" = "$NODES" ] || fail "the jobs ran on $hosts, not over ssh on each of $NODES"

listed=$(bash -c "$failedBlock" | sed 's/^\([0-9]*\) cd \(.*\) && kelb > report.txt$/\2 \1/' | sort)
[ "$listed" = "$(for dir in $failed; do echo "$dir ${statusOf[${kindOf[$dir]}]}"; done | sort)" ] ||
  fail "the listing of failed jobs gave: $listed"

mendFailedJobs
status=$(runs "$rerunBlock")
[ "$status" = 0 ] || fail "the rerun ended with $status: $(cat run.err)"
expectOnlyFailedJobsRunAgain
[ -z "$(bash -c "$failedBlock")" ] || fail "after the rerun the listing still names failed jobs"
echo "the manual's parallel recipe ran $JOB_COUNT jobs over ssh on $NODES, $failedCount of them failing, and reran those alone"
