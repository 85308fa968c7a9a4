#!/usr/bin/env bash
# Checks the test kit that `cmake --workflow --preset windows` makes, as a
# Windows user meets it: unpacked into a fresh folder whose path holds a
# space, with a fresh Wine prefix and no build tree, it holds run-tests.cmd,
# a README.txt with CR LF line ends that says where defects go as the
# release zip's README.txt does, the test programs, the probes and the
# release zip's very kelb.exe; `wine cmd /c run-tests.cmd`, started as the
# README says, ends with "N passed, 0 failed" and exit code 0, and leaves a
# results.txt with CR LF line ends that names Wine and the kelb.exe it
# tested (its version line, its SHA-256, the kit's own); so it does run as
# the user nobody, too, when this script runs as root. Copies of the kit,
# each run on a few tests, then show that a failed test, a test that did not
# run, a kelb.exe that is not the kit's, test programs that list no tests or
# cannot list them, and a kit without tests each give the counts, exit code
# and results.txt they must.
#   tests/package/kit_wine_test.sh [ctest-junit.xml]
# Given the JUnit file of `ctest --preset windows --output-junit`, every
# GoogleTest test's verdict in results.txt must be the one ctest gave it
# (the host's tests, which need Linux, aside).
#
# No pipeline here ends in a command that stops reading before its input
# ends (grep -q, head): the writer's SIGPIPE would end the script with
# status 141 under pipefail, and without a word. The kit's texts are read
# through LF copies instead.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/lib.sh
build=${KELB_WINDOWS_BUILD:-build-windows-release}
junit=${1:+$(realpath "$1")}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=kelb-${version}-win32-tests
kit=$(realpath "$build/$name.zip")
release=$(realpath "$build/kelb-${version}-win32.zip")

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
[ -z "${KELB_KEEP_KIT_RUN:-}" ] || echo "the run stays in $work"
# Wine's crash debugger off, as the kit's README tells Wine users to start it.
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
trap 'stopWineServer "$WINEPREFIX"; [ -n "${KELB_KEEP_KIT_RUN:-}" ] || rm -rf "$work"' EXIT
folder="$work/Test kits"
mkdir "$folder" "$work/release"
(cd "$folder" && cmake -E tar xf "$kit")
(cd "$work/release" && cmake -E tar xf "$release")
unpacked=$folder/$name
releaseReadme=$work/release/kelb-${version}-win32/README.txt
for file in run-tests.cmd README.txt kelb.exe kelb_kit_runner.exe kelb_unit_tests.exe kelb_item_pass_tests.exe \
            kelb_exe_e2e_tests.exe probe_fault.exe probe_startup_error.exe probe_hold_file.exe \
            probe_process_settings.exe probe_process_settings_bare.exe data/kelb.exe.symbols data/kelb.exe.sha256 \
            data/kelb.1 data/kelb.txt data/examples/kelb.in; do
  [ -f "$unpacked/$file" ] || fail "$name.zip has no $name/$file"
done
[ "$(ls "$folder")" = "$name" ] || fail "$name.zip holds more than one folder: $(ls "$folder")"
releaseExe=$work/release/kelb-${version}-win32/bin/kelb.exe
cmp "$unpacked/kelb.exe" "$releaseExe" || fail "the kit's kelb.exe is not the release zip's"

# withoutCr FILE: an LF copy of a Windows text, FILE.lf, for grep to read.
withoutCr() { tr -d '\r' <"$1" >"$1.lf"; }
# crlfOnly FILE WHAT: every LF of the file follows a CR.
crlfOnly() {
  [ "$(tr -cd '\n' <"$1" | wc -c)" = "$(grep -c $'\r$' "$1")" ] || fail "$2 has a line end without CR"
}
for text in README.txt run-tests.cmd; do
  crlfOnly "$unpacked/$text" "$text"
  withoutCr "$unpacked/$text"
done
grep -q 'results.txt' "$unpacked/README.txt.lf" || fail "README.txt does not tell of results.txt"
# Where defects go: the very sentence of the release zip's README.txt (the
# contact test holds it to the build's contact).
withoutCr "$releaseReadme"
defectSentence() { sed -n '/^\(Send to \|This build of kelb names\)/,/:$/p' "$1"; }
sentence=$(defectSentence "$releaseReadme.lf")
[ -n "$sentence" ] || fail "the release zip's README.txt says nowhere where defects go"
[ "$(defectSentence "$unpacked/README.txt.lf")" = "$sentence" ] ||
  fail "README.txt does not say where defects go as the release zip's does (\"$sentence\"):$(cat "$unpacked/README.txt.lf")"

# runKit KIT OUTPUT RUNNER...: runs the kit's run-tests.cmd from the kit's
# parent folder, through the runner (env with extra entries, or asNobody);
# its output goes to OUTPUT (and an LF copy), Wine's own lines to
# OUTPUT.errors, its exit code to $status.
runKit() {
  local kit=$1 output=$2
  shift 2
  status=0
  (cd "$(dirname "$kit")" && "$@" wine cmd /c "Z:$(echo "$kit/run-tests.cmd" | tr / '\\')" >"$output" \
    2>"$output.errors") || status=$?
  withoutCr "$output"
}

wine cmd /c exit >/dev/null 2>&1
runKit "$unpacked" "$work/output" env
last=$(tail -1 "$work/output.lf")
[[ $last =~ ^[0-9]+\ passed,\ 0\ failed$ ]] || fail "run-tests.cmd ended with \"$last\":$(grep -A30 '^Failures:' "$work/output.lf")"
[ "$status" = 0 ] || fail "run-tests.cmd ended with exit code $status"
results=$unpacked/results.txt
[ -f "$results" ] || fail "run-tests.cmd left no results.txt"
crlfOnly "$results" results.txt
withoutCr "$results"
grep -q $'^Under Wine: yes, Wine ' "$results.lf" || fail "results.txt does not name Wine"
for field in 'Windows:' 'Processor:' 'Item pass: [a-z0-9]*, ' 'kelb.exe: '; do
  grep -q "^$field" "$results.lf" || fail "results.txt has no $field line"
done
grep -q "^${last}\$" "$results.lf" || fail "results.txt does not end with $last"
# The kelb.exe tested: the version line that `find "commit" kelb.exe` shows,
# and the SHA-256 that sha256sum gives.
versionLine=$(grep -a -o "kelb $version, commit [0-9a-f]*[-a-z]*" "$releaseExe") ||
  fail "the release zip's kelb.exe holds no version line"
hash=$(sha256sum "$releaseExe")
grep -qxF "kelb.exe:  $versionLine" "$results.lf" ||
  fail "results.txt does not name kelb.exe's version line $versionLine: $(grep '^kelb.exe:' "$results.lf")"
grep -qxF "SHA-256:   ${hash%% *}, the kit's own kelb.exe" "$results.lf" ||
  fail "results.txt does not name the kit's own kelb.exe, ${hash%% *}: $(grep '^SHA-256:' "$results.lf")"

# Once more as a user without root's rights, as Windows users without
# administrator rights run it: Wine then keeps the read-only attribute as
# Windows does, and the test of it takes Windows' expectation.
if [ "$(id -u)" = 0 ] && id "$KELB_UNPRIVILEGED_USER" >/dev/null 2>&1; then
  chmod 755 "$work"
  theirs="$work/Kits of nobody"
  mkdir "$theirs" "$work/wine-nobody"
  cp -r "$unpacked" "$theirs/"
  giveToUnprivileged "$theirs" "$work/wine-nobody"
  asNobody() {
    asUnprivileged HOME="$work/wine-nobody" WINEPREFIX="$work/wine-nobody" WINEDEBUG=-all \
      WINEDLLOVERRIDES=winedbg.exe=d "$@"
  }
  trap 'stopWineServer "$work/wine-nobody" asNobody; stopWineServer "$WINEPREFIX"
        [ -n "${KELB_KEEP_KIT_RUN:-}" ] || rm -rf "$work"' EXIT
  asNobody wine cmd /c exit >/dev/null 2>&1
  runKit "$theirs/$name" "$work/output-nobody" asNobody
  theirLast=$(tail -1 "$work/output-nobody.lf")
  [[ $theirLast =~ ^[0-9]+\ passed,\ 0\ failed$ ]] && [ "$status" = 0 ] ||
    fail "run-tests.cmd as nobody ended with \"$theirLast\", exit code $status:$(grep -A30 '^Failures:' "$work/output-nobody.lf")"
  withoutCr "$theirs/$name/results.txt"
  grep -q "^User: *$KELB_UNPRIVILEGED_USER, " "$theirs/$name/results.txt.lf" ||
    fail "results.txt as nobody names $(grep '^User' "$theirs/$name/results.txt.lf")"
fi

if [ -n "$junit" ]; then
  # "verdict name" per test, from both sides.
  sed -nE 's/^(passed|FAILED|not run)  [a-z0-9_]+\.exe  ([^:]+)(: .*)?$/\1 \2/p' "$results.lf" | sort >"$work/kit"
  grep -o '<testcase name="[^"]*"[^>]*status="[a-z]*"' "$junit" |
    sed -E 's/^<testcase name="([^"]*)".*status="([a-z]*)"$/\2 \1/; s/  # GetParam\(\) = .*$//' |
    grep -E '^[a-z]+ [^ ]*\.' | grep -vE '^[a-z]+ host\.' |
    sed -E 's/^run /passed /; s/^fail /FAILED /; s/^notrun /not run /' | sort >"$work/ctest"
  [ -s "$work/kit" ] && [ -s "$work/ctest" ] || fail "no verdicts read from results.txt or $junit"
  diff "$work/ctest" "$work/kit" >"$work/verdicts" || fail "the kit's verdicts differ from ctest's:$(cat "$work/verdicts")"
fi

# Kits that must not pass, and one that must, each a copy of the kit run on
# the tests GTEST_FILTER names (all, where none is given). The changes:
# "swapped", kelb.exe replaced by a probe, so that the worked example fails;
# "debugger on", started without WINEDLLOVERRIDES; "broken programs", the
# test programs replaced by probe_fault.exe, which given no mode it knows
# ends at once with 0 and prints nothing (so it lists no tests), and by
# kelb.exe, which cannot list them.
# case | GTEST_FILTER | change | exit code | not run | passed | failed
plantedKits=(
  "a failed test|WorkedExample.*|swapped|1|0|0|1"
  "a test not run|WorkedExample.*:BeyondWine.AConsoleRefillTakesOneRead||0|1|1|0"
  "no tests|NoSuchSuite.NoSuchTest|debugger on|1|0|0|1"
  "broken programs||broken programs|1|0|0|3"
)
for planted in "${plantedKits[@]}"; do
  IFS='|' read -r case filter change code notRun passed failed <<<"$planted"
  copy="$work/Planted kits/$case"
  mkdir -p "$copy"
  cp -r "$unpacked" "$copy/"
  copy=$copy/$name
  rm -f "$copy/results.txt"
  overrides=WINEDLLOVERRIDES=winedbg.exe=d
  kitsOwn="SHA-256:   ${hash%% *}, the kit's own kelb.exe"
  case $change in
    swapped)
      cp "$copy/probe_startup_error.exe" "$copy/kelb.exe"
      swappedHash=$(sha256sum "$copy/kelb.exe")
      kitsOwn="SHA-256:   ${swappedHash%% *}, NOT the kelb.exe this kit came with (${hash%% *}): these results are another kelb.exe's" ;;
    "debugger on") overrides=WINEDLLOVERRIDES= ;;
    "broken programs")
      cp "$copy/probe_fault.exe" "$copy/kelb_unit_tests.exe"
      cp "$copy/kelb.exe" "$copy/kelb_item_pass_tests.exe"
      cp "$copy/probe_fault.exe" "$copy/kelb_exe_e2e_tests.exe" ;;
  esac
  environment=("$overrides")
  [ -z "$filter" ] || environment+=(GTEST_FILTER="$filter")
  runKit "$copy" "$work/output-$case" env "${environment[@]}"
  [ -f "$copy/results.txt" ] || fail "the kit with $case left no results.txt"
  crlfOnly "$copy/results.txt" "results.txt of the kit with $case"
  withoutCr "$copy/results.txt"
  for text in "$work/output-$case.lf" "$copy/results.txt.lf"; do
    for line in "$notRun not run" "$passed passed, $failed failed"; do
      grep -qx "$line" "$text" || fail "the kit with $case does not say \"$line\" in $(basename "$text" .lf):$(cat "$text")"
    done
  done
  [ "$status" = "$code" ] || fail "the kit with $case ended with exit code $status, not $code"
  grep -qxF "$kitsOwn" "$copy/results.txt.lf" ||
    fail "results.txt of the kit with $case does not say \"$kitsOwn\": $(grep '^SHA-256:' "$copy/results.txt.lf")"
  if [ -n "$filter" ]; then
    grep -qxF "Filter:    GTEST_FILTER=$filter: only the tests it names ran" "$copy/results.txt.lf" ||
      fail "results.txt of the kit with $case does not name its filter"
  fi
  case $change in
    "debugger on")
      grep -q "^Wine's crash debugger is on" "$work/output-$case.lf" || fail "the kit under Wine's debugger does not say so" ;;
    "broken programs")
      for program in kelb_unit_tests.exe kelb_item_pass_tests.exe kelb_exe_e2e_tests.exe; do
        grep -qxF "FAILED  $program  (its tests)" "$copy/results.txt.lf" ||
          fail "results.txt of the kit with $case does not name $program, which lists no tests"
      done ;;
  esac
done
echo "kit test passed: $name.zip under Wine, $last$([ -n "$junit" ] && echo ", as ctest"); the planted kits fail as they must"
