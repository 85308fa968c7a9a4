# What the tests of the manual's many-job recipes share, sourced by each (and
# by bench/many_jobs_ssh.sh): skipping (or failing, in CI), the recipe blocks
# read from the manual's source as the page prints them, the job directories
# and what each must hold afterwards, ports, daemons started, waited for and
# stopped by process id, and an sshd of the run's own.
#
# Each test takes: the kelb binary, the manual page the build rendered from
# doc/kelb.1.in (build/doc/kelb.1), and a work directory in the build tree,
# which it empties first.

set -euo pipefail
# A command that stops the test under set -e names itself.
trap 'echo "FAILED: $(basename "$0") line $LINENO: $BASH_COMMAND ended with $?" >&2' ERR
if [ "$#" -ne 3 ]; then
  echo "usage: $0 KELB RENDERED_PAGE WORK_DIR" >&2
  exit 2
fi
kelb=$(realpath "$1")
renderedPage=$2
work=$3
sourceDir=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
testName=$(realpath --relative-to="$sourceDir" "$0")
# The exit status ctest takes as a skip (SKIP_RETURN_CODE).
readonly SKIPPED=77

# Without what the test needs it cannot run: a developer's build skips it and
# says why; CI installs everything (.ci/run), so there the same is a failure.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAILED: $*; CI installs what this test needs (.ci/run), so it may not skip" >&2
    exit 1
  fi
  echo "SKIPPED: $*"
  exit "$SKIPPED"
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

needCommands() {
  local missing=()
  for command in "$@"; do
    command -v "$command" >/dev/null || missing+=("$command")
  done
  [ "${#missing[@]}" = 0 ] || skip "not installed: ${missing[*]} (Debian: $packageHint)"
}

# The manual's block number $1 (from 1) of those marked for this test, as
# the page prints it (tools/check-docs.sh reads it from doc/kelb.1.in).
manualBlock() {
  "$sourceDir/tools/check-docs.sh" --manual-block "$testName" "$1"
}

# The blocks marked for this test, in order, into the array blocks: one for
# each name given (what the block is, for the messages), each checked
# against the rendered page.
printedBlocks() {
  blocks=()
  local number=1
  for what in "$@"; do
    blocks+=("$(manualBlock "$number")")
    expectPrinted "${blocks[-1]}" "$what"
    number=$((number + 1))
  done
}

# The manual's script that runs the jobs of the directories it is given, in
# the work directory, where the recipes find it.
writeJobsScript() {
  printf '%s\n' "$1" >"$work/kelb-jobs.sh"
}

# Every line of the block (less its indent) must be a line of the rendered
# page: the test runs what a reader copies from it.
expectPrinted() {
  local block=$1 what=$2
  [ -n "$block" ] || fail "the manual holds no $what block marked for $testName"
  LANG=C.UTF-8 MANWIDTH=200 man -l "$renderedPage" 2>/dev/null | col -bx >"$work/page.txt"
  printf '%s\n' "$block" | awk -v what="$what" '
    { sub(/^[ \t]+/, "") }
    NR == FNR { printed[$0] = 1; next }
    $0 != "" && !($0 in printed) { print "the manual page does not print this line of the " what " block: " $0; bad = 1 }
    END { exit bad }' "$work/page.txt" - >&2 || fail "the $what block differs from the rendered page"
}

# --- job directories ---------------------------------------------------------

# The kinds of job a test makes, each with its kelb.in ("-": none); what
# each leaves (kelb.out, report, exit status) comes from kelb run alone on
# the same input, in $work/reference/KIND. A job of the kind "gone" is a
# directory removed after the list of jobs was made (removeGoneJobs): the
# shell cannot enter it.
kinds=(worked beyond-limit bad-token no-input)
declare -A inputOf=(
  [worked]=$'3 5\r\n2\r\n1\r\n3\r\n'
  [beyond-limit]=$'1 60000\r\n70000\r\n'
  [bad-token]=$'3 5\r\n2\r\nx\r\n3\r\n'
  [no-input]=-
)
# dash's exit status when cd fails.
declare -A statusOf=([gone]=2)
# The job directories and the kind of each.
declare -A kindOf=()

makeReferences() {
  for kind in "${kinds[@]}"; do
    local dir=$work/reference/$kind
    mkdir -p "$dir"
    [ "${inputOf[$kind]}" = - ] || printf '%s' "${inputOf[$kind]}" >"$dir/kelb.in"
    statusOf[$kind]=0
    (cd "$dir" && "$kelb" >report.txt) || statusOf[$kind]=$?
  done
  [ "${statusOf[worked]}" = 0 ] && cmp -s "$work/reference/worked/kelb.out" <(printf '2\r\n3\r\n') ||
    fail "kelb alone does not give the worked example's answer"
  [ "${statusOf[bad-token]}" = 217 ] && [ "${statusOf[no-input]}" = 217 ] ||
    fail "kelb alone does not fail with 217 on a bad token and without kelb.in"
  grep -q 'File not found' "$work/reference/no-input/report.txt" ||
    fail "kelb alone does not report File not found without kelb.in: $(cat "$work/reference/no-input/report.txt")"
}

# makeJobs COUNT FAIL_EVERY [gone]: job directories jobs/0 to jobs/COUNT-1
# below the work directory (or below $jobsDir), every one a worked example
# or another good job but for the failing ones: a bad token in each one
# whose number is 7 more than a multiple of FAIL_EVERY, no kelb.in in each
# one 3 more than such a multiple, and with "gone" each one 5 more is of
# that kind.
makeJobs() {
  local count=$1 failEvery=$2 gone=${3:-}
  for ((i = 0; i < count; i++)); do
    local dir=${jobsDir:-$work/jobs}/$i kind=worked offset=$((i % failEvery))
    if ((offset == 7)); then
      kind=bad-token
    elif ((offset == 3)); then
      kind=no-input
    elif ((offset == 5)) && [ "$gone" = gone ]; then
      kind=gone
    elif ((i % 2 == 1)); then
      kind=beyond-limit
    fi
    mkdir -p "$dir"
    [ "${inputOf[$kind]:--}" = - ] || printf '%s' "${inputOf[$kind]}" >"$dir/kelb.in"
    kindOf[$dir]=$kind
  done
}

# A job whose directory went away after the list was made.
removeGoneJobs() {
  for dir in "${!kindOf[@]}"; do
    [ "${kindOf[$dir]}" != gone ] || rm -r "$dir"
  done
}

failingJobs() {
  for dir in "${!kindOf[@]}"; do
    [ "${statusOf[${kindOf[$dir]}]}" = 0 ] || echo "$dir"
  done | sort
}

# The status line the manual's script prints for a job: its exit status, its
# directory and, when the shell could not run kelb, what the shell said.
expectedStatusLine() {
  local dir=$1
  case ${kindOf[$dir]} in
    gone) echo "2 $dir cd: can't cd to $dir" ;;
    *) echo "${statusOf[${kindOf[$dir]}]} $dir" ;;
  esac
}

# Status lines with the shell's name for the script ("kelb-jobs.sh: 7: ") taken
# out of what it said, sorted.
statusLines() {
  sed -E 's#^([0-9]+ .*) (/.*/)?kelb-jobs\.sh: [0-9]+: #\1 #' "$@" | sort
}

# expectStatusLines MESSAGE FILE DIRECTORY...: FILE holds the expected status
# line of each directory, and no other line.
expectStatusLines() {
  local message=$1 file=$2
  shift 2
  local expected
  expected=$(for dir in "$@"; do expectedStatusLine "$dir"; done | sort)
  [ "$(statusLines "$file")" = "$expected" ] || {
    diff <(printf '%s\n' "$expected") <(statusLines "$file") | sed 's/^/  /' >&2
    fail "$message ($file: < expected, > found)"
  }
}

# Each job directory holds what kelb alone leaves for its kind: the same
# kelb.out (or none) and the same report; a gone one is still gone.
expectJobResults() {
  local bad=0
  for dir in "${!kindOf[@]}"; do
    local reference=$work/reference/${kindOf[$dir]}
    if [ "${kindOf[$dir]}" = gone ]; then
      [ ! -e "$dir" ] || { echo "$dir: a job directory where none should be" >&2; bad=1; }
    elif ! cmp -s "$dir/report.txt" "$reference/report.txt"; then
      echo "$dir: report.txt is not kelb's report for ${kindOf[$dir]}" >&2
      bad=1
    elif [ -e "$reference/kelb.out" ]; then
      cmp -s "$dir/kelb.out" "$reference/kelb.out" || { echo "$dir: kelb.out is not kelb's answer" >&2; bad=1; }
    elif [ -e "$dir/kelb.out" ]; then
      echo "$dir: a kelb.out where kelb leaves none" >&2
      bad=1
    fi
  done
  [ "$bad" = 0 ] || fail "$1"
}

# Before a rerun: every failed job gets the worked example's kelb.in (in its
# directory made again if it was gone), and every job that succeeded a
# kelb.out that a new run would overwrite.
readonly NOT_RUN_AGAIN="not run again"
mendFailedJobs() {
  for dir in "${!kindOf[@]}"; do
    if [ "${statusOf[${kindOf[$dir]}]}" = 0 ]; then
      echo "$NOT_RUN_AGAIN" >"$dir/kelb.out"
    else
      mkdir -p "$dir"
      printf '%s' "${inputOf[worked]}" >"$dir/kelb.in"
    fi
  done
}

# After the rerun: the mended jobs hold the worked example's results and the
# others were left alone.
expectOnlyFailedJobsRunAgain() {
  local bad=0
  for dir in "${!kindOf[@]}"; do
    if [ "${statusOf[${kindOf[$dir]}]}" = 0 ]; then
      [ "$(cat "$dir/kelb.out")" = "$NOT_RUN_AGAIN" ] || { echo "$dir succeeded before and ran again" >&2; bad=1; }
    else
      cmp -s "$dir/kelb.out" "$work/reference/worked/kelb.out" && [ ! -s "$dir/report.txt" ] ||
        { echo "$dir failed before and was not run again" >&2; bad=1; }
    fi
  done
  [ "$bad" = 0 ] || fail "the rerun did not run exactly the failed jobs"
}

# --- ports and daemons ---------------------------------------------------------

# A TCP port that nothing listens on now, outside the range the kernel hands
# out to outgoing connections. Another test may take it before the daemon
# binds it: a daemon that then fails with "Address already in use" is started
# again on new ports (waitForDaemon, and the callers' loops of PORT_ATTEMPTS).
readonly PORT_ATTEMPTS=5
freePort() {
  local low high port
  read -r low high </proc/sys/net/ipv4/ip_local_port_range
  while :; do
    if ((low > 11024)); then
      port=$((10000 + RANDOM % (low - 10000)))
    else
      port=$((high + 1 + RANDOM % (65535 - high)))
    fi
    awk -v port="$(printf '%04X' "$port")" '$4 == "0A" && $2 ~ ":" port "$" { found = 1 } END { exit found }' \
      /proc/net/tcp /proc/net/tcp6 2>/dev/null && break
  done
  echo "$port"
}

# Field $2 of process $1's stat, counted from 0 after the command name
# (which may hold spaces): 0 its state, 1 its parent, 19 its start time.
# Nothing when there is no such process.
procStat() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  local fields=(${stat##*) })
  echo "${fields[$2]}"
}
startTime() { procStat "$1" 19; }

# The daemons this test started, as "name pid start-time log".
daemons=()

# startDaemon NAME LOG COMMAND...: runs the command in the foreground mode of
# the daemon, in the background of this shell, its output in LOG.
startDaemon() {
  local name=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  daemons+=("$name $! $(startTime $!) $log")
}

# isStarted PID START: the process is still the one this test started (a
# process id can be given to another process once its own ended).
isStarted() {
  [ -n "$2" ] && [ "$(startTime "$1")" = "$2" ]
}

# A process of ours that has not ended (a zombie has ended).
isRunning() {
  isStarted "$1" "$2" && [ "$(procStat "$1" 0)" != Z ]
}

daemonEntry() {
  for entry in "${daemons[@]}"; do
    [ "${entry%% *}" != "$1" ] || { echo "$entry"; return; }
  done
}

# waitForDaemon NAME SECONDS CHECK...: until CHECK succeeds. A daemon that
# ended on a port that another process took is forgotten, and the call fails
# for the caller to choose new ports; any other end, or no success in time,
# fails the test with the end of the daemon's log.
waitForDaemon() {
  local name=$1 seconds=$2 pid start log
  shift 2
  read -r _ pid start log <<<"$(daemonEntry "$name")"
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if ! isRunning "$pid" "$start"; then
      local status=0
      wait "$pid" || status=$?
      if grep -q 'Address already in use' "$log"; then
        echo "$name found its port taken; again on another"
        forgetDaemon "$name"
        return 1
      fi
      echo "$name did not start: it ended with status $status; the end of its output ($log):" >&2
      tail -n 20 "$log" >&2
      fail "$name did not start"
    fi
    if ((SECONDS >= deadline)); then
      echo "$name did not become ready within $seconds s ($*); the end of its output ($log):" >&2
      tail -n 20 "$log" >&2
      fail "$name did not start"
    fi
    sleep 0.2
  done
}

forgetDaemon() {
  local kept=()
  for entry in "${daemons[@]}"; do
    [ "${entry%% *}" = "$1" ] || kept+=("$entry")
  done
  daemons=("${kept[@]}")
}

# stopDaemon NAME: TERM, then KILL after 10 s, each only while the process is
# still the one started; it is then waited for and forgotten. Fails when it
# is still there.
stopDaemon() {
  local pid start
  read -r _ pid start _ <<<"$(daemonEntry "$1")"
  ! isRunning "$pid" "$start" || kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    isRunning "$pid" "$start" || break
    sleep 0.2
  done
  ! isRunning "$pid" "$start" || kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  forgetDaemon "$1"
  ! isStarted "$pid" "$start"
}

# Stops every daemon this test started, the last started first, checks by
# process id and start time that each is gone, and exits with status $1 (1
# when one is left). Runs on every exit, a failed one too.
stopDaemons() {
  local status=$1 left=() stopped=()
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    local name pid
    read -r name pid _ <<<"${daemons[$i]}"
    if stopDaemon "$name"; then stopped+=("$name ($pid)"); else left+=("$name ($pid)"); fi
  done
  if [ "${#left[@]}" -gt 0 ]; then
    echo "FAILED: still running after the test: ${left[*]}" >&2
    status=1
  elif [ "${#stopped[@]}" -gt 0 ]; then
    echo "stopped, and gone by process id: $(printf '%s, ' "${stopped[@]}" | sed 's/, $//')"
  fi
  exit "$status"
}

# --- sshd ----------------------------------------------------------------------

# startSshd NODE...: an sshd of this run's own on 127.0.0.1, with a host key
# and a user key made for it in $work/ssh, and an ssh configuration
# ($work/ssh/ssh_config) in which each NODE is a name for it. Its logins get
# a home directory of the run's own, $work/home, with nothing in it that the
# shell would run, and find kelb on their PATH as on a machine that
# installed it.
startSshd() {
  ssh=$work/ssh
  mkdir -p "$ssh" "$work/home"
  chmod 0700 "$ssh"
  ssh-keygen -q -t ed25519 -N '' -C kelb-test-host -f "$ssh/host_key"
  ssh-keygen -q -t ed25519 -N '' -C kelb-test-user -f "$ssh/user_key"
  cp "$ssh/user_key.pub" "$ssh/authorized_keys"
  # Root's sshd keeps its unprivileged part in this directory, which the
  # package's service would make.
  [ "$(id -u)" != 0 ] || [ -d /run/sshd ] || mkdir -m 0755 /run/sshd
  for _ in $(seq "$PORT_ATTEMPTS"); do
    sshPort=$(freePort)
    writeSshConfig "$@"
    startDaemon sshd "$ssh/sshd.log" /usr/sbin/sshd -D -e -f "$ssh/sshd_config"
    ! waitForDaemon sshd 30 grep -q "Server listening on 127.0.0.1 port $sshPort" "$ssh/sshd.log" || return 0
  done
  fail "sshd found its port taken $PORT_ATTEMPTS times"
}

# parallel opens many sessions at once. The one key sshd accepts lies in the
# test's own directory, which only this user may enter; the checks of the
# directories above it (StrictModes) would refuse a build tree below /tmp.
# HOME is the run's own, and no rc file of the user's home runs.
writeSshConfig() {
  cat >"$ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $sshPort
HostKey $ssh/host_key
AuthorizedKeysFile $ssh/authorized_keys
StrictModes no
PidFile none
AllowUsers $(id -un)
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
PermitTTY no
PermitUserRC no
PermitUserEnvironment no
X11Forwarding no
AllowTcpForwarding no
SetEnv PATH=$(dirname "$kelb"):/usr/bin:/bin HOME=$work/home
MaxStartups 100
MaxSessions 100
EOF
  echo "[127.0.0.1]:$sshPort $(cut -d' ' -f1,2 "$ssh/host_key.pub")" >"$ssh/known_hosts"
  cat >"$ssh/ssh_config" <<EOF
Host $*
  HostName 127.0.0.1
  Port $sshPort
  User $(id -un)
  IdentityFile $ssh/user_key
  IdentitiesOnly yes
  UserKnownHostsFile $ssh/known_hosts
  StrictHostKeyChecking yes
  CheckHostIP no
  BatchMode yes
EOF
}

# The number of sessions of the test's sshd: the processes it started for
# its logins.
sshSessions() {
  local pid stat count=0
  read -r _ pid _ <<<"$(daemonEntry sshd)"
  for file in /proc/[0-9]*/stat; do
    { read -r stat <"$file"; } 2>/dev/null || continue
    local fields=(${stat##*) })
    [ "${fields[1]}" != "$pid" ] || count=$((count + 1))
  done
  echo "$count"
}

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
# Nothing the tests start reads or writes the user's home or /tmp.
export HOME=$work/home TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
