#!/usr/bin/env bash
# Checks the test kit that `cmake --workflow --preset windows` makes, as a
# Windows user meets it: unpacked into a fresh folder whose path holds a
# space, with a fresh Wine prefix and no build tree, it holds run-tests.cmd,
# a README.txt with CR LF line ends, the test programs, the probes and the
# release zip's very kelb.exe; `wine cmd /c run-tests.cmd` ends with
# "N passed, 0 failed" and exit code 0, and leaves results.txt naming Wine;
# so it does run as the user nobody, too, when this script runs as root.
#   tests/package/kit_wine_test.sh [ctest-junit.xml]
# Given the JUnit file of `ctest --preset windows --output-junit`, every
# GoogleTest test's verdict in results.txt must be the one ctest gave it
# (the host's tests, which need Linux, aside).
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
export WINEPREFIX=$work/wine WINEDEBUG=-all
trap 'stopWineServer "$WINEPREFIX"; [ -n "${KELB_KEEP_KIT_RUN:-}" ] || rm -rf "$work"' EXIT
folder="$work/Test kits"
mkdir "$folder" "$work/release"
(cd "$folder" && cmake -E tar xf "$kit")
(cd "$work/release" && cmake -E tar xf "$release")
unpacked=$folder/$name
for file in run-tests.cmd README.txt kelb.exe kelb_kit_runner.exe kelb_unit_tests.exe kelb_item_pass_tests.exe \
            kelb_exe_e2e_tests.exe probe_fault.exe probe_startup_error.exe probe_hold_file.exe \
            probe_process_settings.exe probe_process_settings_bare.exe data/kelb.exe.symbols data/kelb.1 data/kelb.txt \
            data/examples/kelb.in; do
  [ -f "$unpacked/$file" ] || fail "$name.zip has no $name/$file"
done
[ "$(ls "$folder")" = "$name" ] || fail "$name.zip holds more than one folder: $(ls "$folder")"
cmp "$unpacked/kelb.exe" "$work/release/kelb-${version}-win32/bin/kelb.exe" ||
  fail "the kit's kelb.exe is not the release zip's"
for text in README.txt run-tests.cmd; do
  [ "$(tr -cd '\n' <"$unpacked/$text" | wc -c)" = "$(grep -c $'\r$' "$unpacked/$text")" ] ||
    fail "$text has a line end without CR"
done
grep -q 'results.txt' "$unpacked/README.txt" || fail "README.txt does not tell of results.txt"

wine cmd /c exit >/dev/null 2>&1
status=0
(cd "$work" && wine cmd /c "Z:$(echo "$unpacked/run-tests.cmd" | tr / '\\')" >"$work/output" 2>"$work/errors") || status=$?
tr -d '\r' <"$work/output" >"$work/output.txt"
last=$(tail -1 "$work/output.txt")
[[ $last =~ ^[0-9]+\ passed,\ 0\ failed$ ]] || fail "run-tests.cmd ended with \"$last\":$(grep -A30 '^Failures:' "$work/output.txt")"
[ "$status" = 0 ] || fail "run-tests.cmd ended with exit code $status"
results=$unpacked/results.txt
[ -f "$results" ] || fail "run-tests.cmd left no results.txt"
grep -q $'^Under Wine: yes, Wine ' "$results" || fail "results.txt does not name Wine"
for field in 'Windows:' 'Processor:' 'Features:'; do
  grep -q "^$field" "$results" || fail "results.txt has no $field line"
done
tr -d '\r' <"$results" | grep -q "^${last}\$" || fail "results.txt does not end with $last"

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
    asUnprivileged HOME="$work/wine-nobody" WINEPREFIX="$work/wine-nobody" WINEDEBUG=-all "$@"
  }
  trap 'stopWineServer "$work/wine-nobody" asNobody; stopWineServer "$WINEPREFIX"
        [ -n "${KELB_KEEP_KIT_RUN:-}" ] || rm -rf "$work"' EXIT
  asNobody wine cmd /c exit >/dev/null 2>&1
  status=0
  (cd "$theirs" && asNobody wine cmd /c "Z:$(echo "$theirs/$name/run-tests.cmd" | tr / '\\')" >"$work/output-nobody" 2>&1) ||
    status=$?
  theirLast=$(tr -d '\r' <"$work/output-nobody" | tail -1)
  [[ $theirLast =~ ^[0-9]+\ passed,\ 0\ failed$ ]] && [ "$status" = 0 ] ||
    fail "run-tests.cmd as nobody ended with \"$theirLast\", exit code $status:$(tr -d '\r' <"$work/output-nobody" | grep -A30 '^Failures:')"
  tr -d '\r' <"$theirs/$name/results.txt" | grep -q "^User: *$KELB_UNPRIVILEGED_USER, " || fail "results.txt as nobody names $(grep '^User' "$theirs/$name/results.txt")"
fi

if [ -n "$junit" ]; then
  # "verdict name" per test, from both sides.
  tr -d '\r' <"$results" | sed -nE 's/^(passed|FAILED|not run)  [a-z0-9_]+\.exe  ([^:]+)(: .*)?$/\1 \2/p' | sort >"$work/kit"
  grep -o '<testcase name="[^"]*"[^>]*status="[a-z]*"' "$junit" |
    sed -E 's/^<testcase name="([^"]*)".*status="([a-z]*)"$/\2 \1/; s/  # GetParam\(\) = .*$//' |
    grep -E '^[a-z]+ [^ ]*\.' | grep -vE '^[a-z]+ host\.' |
    sed -E 's/^run /passed /; s/^fail /FAILED /; s/^notrun /not run /' | sort >"$work/ctest"
  [ -s "$work/kit" ] && [ -s "$work/ctest" ] || fail "no verdicts read from results.txt or $junit"
  diff "$work/ctest" "$work/kit" >"$work/verdicts" || fail "the kit's verdicts differ from ctest's:$(cat "$work/verdicts")"
fi
echo "kit test passed: $name.zip under Wine, $last$([ -n "$junit" ] && echo ", as ctest")"
