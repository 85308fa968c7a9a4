# What the tests of the manual's many-job recipes share, sourced by each:
# skipping (or failing, in CI), the recipe blocks read from the manual's
# source as the page prints them, the job directories and what each must
# hold afterwards, free ports, and daemons started, waited for and stopped
# by process id.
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
sourceDir=$(realpath "$(dirname "$0")/../..")
testName=tests/many_jobs/$(basename "$0")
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

# The kinds of job a test makes, each with its kelb.in ("-": none by the time
# the job runs, see loseInputs); what
# each leaves (kelb.out, report, exit status) comes from kelb run alone on
# the same input, in $work/reference/KIND.
kinds=(worked beyond-limit bad-token no-input)
declare -A inputOf=(
  [worked]=$'3 5\r\n2\r\n1\r\n3\r\n'
  [beyond-limit]=$'1 60000\r\n70000\r\n'
  [bad-token]=$'3 5\r\n2\r\nx\r\n3\r\n'
  [no-input]=-
)
declare -A statusOf=()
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
}

# makeJobs COUNT FAIL_EVERY: job directories jobs/0 to jobs/COUNT-1 below
# the work directory, every one a worked example or another good job but for
# the failing ones: a bad token in each one whose number is 7 more than a
# multiple of FAIL_EVERY, and in each one 3 more than such a multiple a
# kelb.in that loseInputs takes away once the list of jobs is made.
makeJobs() {
  local count=$1 failEvery=$2
  for ((i = 0; i < count; i++)); do
    local dir=$work/jobs/$i kind=worked
    if ((i % failEvery == 7)); then
      kind=bad-token
    elif ((i % failEvery == 3)); then
      kind=no-input
    elif ((i % 2 == 1)); then
      kind=beyond-limit
    fi
    mkdir -p "$dir"
    if [ "${inputOf[$kind]}" = - ]; then
      printf '%s' "${inputOf[worked]}" >"$dir/kelb.in"
    else
      printf '%s' "${inputOf[$kind]}" >"$dir/kelb.in"
    fi
    kindOf[$dir]=$kind
  done
}

# A job whose kelb.in went away after the list was made.
loseInputs() {
  for dir in "${!kindOf[@]}"; do
    [ "${inputOf[${kindOf[$dir]}]}" != - ] || rm "$dir/kelb.in"
  done
}

failingJobs() {
  for dir in "${!kindOf[@]}"; do
    [ "${statusOf[${kindOf[$dir]}]}" = 0 ] || echo "$dir"
  done | sort
}

# Each job directory holds what kelb alone leaves for its kind: the same
# kelb.out (or none) and the same report.
expectJobResults() {
  local bad=0
  for dir in "${!kindOf[@]}"; do
    local reference=$work/reference/${kindOf[$dir]}
    if ! cmp -s "$dir/report.txt" "$reference/report.txt"; then
      echo "$dir: report.txt is not kelb's report for ${kindOf[$dir]}" >&2
      bad=1
    fi
    if [ -e "$reference/kelb.out" ]; then
      cmp -s "$dir/kelb.out" "$reference/kelb.out" || { echo "$dir: kelb.out is not kelb's answer" >&2; bad=1; }
    elif [ -e "$dir/kelb.out" ]; then
      echo "$dir: a kelb.out where kelb leaves none" >&2
      bad=1
    fi
  done
  [ "$bad" = 0 ] || fail "$1"
}

# Before a rerun: every failed job gets the worked example's kelb.in, and
# every job that succeeded a kelb.out that a new run would overwrite.
readonly NOT_RUN_AGAIN="not run again"
mendFailedJobs() {
  for dir in "${!kindOf[@]}"; do
    if [ "${statusOf[${kindOf[$dir]}]}" = 0 ]; then
      echo "$NOT_RUN_AGAIN" >"$dir/kelb.out"
    else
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

# A TCP port that nothing listens on now, from a range that no service of
# this machine asks for.
freePort() {
  local port
  while :; do
    port=$((20000 + RANDOM % 30000))
    awk -v port="$(printf '%04X' "$port")" '$4 == "0A" && $2 ~ ":" port "$" { found = 1 } END { exit found }' \
      /proc/net/tcp /proc/net/tcp6 2>/dev/null && break
  done
  echo "$port"
}

# The daemons this test started, as "name pid log".
daemons=()

# startDaemon NAME LOG COMMAND...: runs the command in the foreground mode of
# the daemon, in the background of this shell, its output in LOG.
startDaemon() {
  local name=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  daemons+=("$name $! $log")
}

# waitForDaemon NAME SECONDS CHECK...: until CHECK succeeds; says why when the
# daemon ended first or did not get there in time, with the end of its log.
waitForDaemon() {
  local name=$1 seconds=$2 entry pid log
  shift 2
  for entry in "${daemons[@]}"; do
    read -r entryName pid log <<<"$entry"
    [ "$entryName" = "$name" ] && break
  done
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      local status=0
      wait "$pid" || status=$?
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

# Stops every daemon this test started, the last started first, checks by
# process id that each is gone, and exits with status $1 (1 when one is left).
# Runs on every exit, a failed one too.
stopDaemons() {
  local status=$1 left=()
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    local name pid log
    read -r name pid log <<<"${daemons[$i]}"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null && [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ] || break
      sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    if [ -e "/proc/$pid" ]; then left+=("$name ($pid)"); fi
  done
  if [ "${#left[@]}" -gt 0 ]; then
    echo "FAILED: still running after the test: ${left[*]}" >&2
    status=1
  elif [ "${#daemons[@]}" -gt 0 ]; then
    echo "stopped, and gone by process id: $(printf '%s\n' "${daemons[@]}" | awk '{ printf "%s%s (%s)", (NR > 1 ? ", " : ""), $1, $2 }')"
  fi
  exit "$status"
}

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
