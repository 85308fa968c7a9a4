#!/usr/bin/env bash
# Checks the zip that `cmake --workflow --preset windows` makes, as a Windows
# user meets it: unpacked, it holds kelb.exe, the README, the manual as text
# and the copyright file, and its kelb.exe, run under Wine in a fresh
# directory, writes the shipped example's answer.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KELB_WINDOWS_BUILD:-build-windows-release}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=kelb-${version}-win32
zip=$(realpath "$build/$name.zip")
example=$(realpath examples/kelb.in)

fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
# A Wine prefix of its own, so that the run depends on no earlier Wine use;
# its wineserver is waited for before the prefix goes.
export WINEPREFIX=$work/wine WINEDEBUG=-all
trap 'wineserver -w 2>/dev/null; rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
for file in bin/kelb.exe README.md kelb.txt copyright.txt; do
  [ -f "$work/$name/$file" ] || fail "$name.zip has no $name/$file"
done
grep -q '^EXIT STATUS' "$work/$name/kelb.txt" || fail "kelb.txt is not the manual as text"

mkdir "$work/run"
cp "$example" "$work/run/kelb.in"
out=$(cd "$work/run" && wine "$work/$name/bin/kelb.exe" 2>/dev/null) || fail "kelb.exe ended with status $?"
[ -z "$out" ] || fail "kelb.exe wrote to standard output: $out"
printf '2\r\n3\r\n' | cmp - "$work/run/kelb.out" || fail "kelb.out is not 2 CR LF 3 CR LF"
echo "zip test passed: $name.zip"
