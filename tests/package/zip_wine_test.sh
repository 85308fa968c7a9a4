#!/usr/bin/env bash
# Checks the zip that `cmake --workflow --preset windows` makes, as a Windows
# user meets it: unpacked, it holds kelb.exe, README.txt, the manual as text
# (kelb.txt) and LICENSE.txt, every text file with CR LF line ends; the
# manual names no Linux-only mechanism and tells how to run kelb and read its
# exit code in cmd and PowerShell; and the manual's cmd sessions, run under
# Wine's cmd in C:\jobs\today of a fresh Wine prefix with the zip's kelb.exe,
# print what the manual shows.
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
unpacked=$work/$name
for file in bin/kelb.exe README.txt kelb.txt LICENSE.txt; do
  [ -f "$unpacked/$file" ] || fail "$name.zip has no $name/$file"
done
# Exactly these, so that nothing of the Linux package slips in.
files=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
[ "$files" = "./LICENSE.txt ./README.txt ./bin/kelb.exe ./kelb.txt " ] || fail "$name.zip holds $files"

for file in README.txt kelb.txt LICENSE.txt; do
  text=$unpacked/$file
  [ -s "$text" ] || fail "$file is empty"
  # Every LF follows a CR, and the file ends with a line end.
  [ "$(tr -cd '\n' <"$text" | wc -c)" = "$(grep -c $'\r$' "$text")" ] || fail "$file has a line end without CR"
  [ "$(tail -c 2 "$text" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file does not end with CR LF"
done
grep -q '^EXIT STATUS' "$unpacked/kelb.txt" || fail "kelb.txt is not the manual as text"
grep -q 'MIT License' "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not the licence"
# The words as a reader sees them, whatever the line breaks.
flat() { tr -d '\r' <"$1" | tr -s ' \n' '  '; }
for linuxOnly in flock ulimit 'permission bits' awk sed root 'od -c' printf Linux POSIX; do
  ! flat "$unpacked/kelb.txt" | grep -qiw -e "$linuxOnly" || fail "kelb.txt names $linuxOnly"
  ! flat "$unpacked/README.txt" | grep -qiw -e "$linuxOnly" || fail "README.txt names $linuxOnly"
done
for windows in 'cd /d C:\jobs\today' '%ERRORLEVEL%' '$LASTEXITCODE' 'Get-Content kelb.in' 'findstr /n' 'share mode 0' \
               'read-only attribute' 'no dialog box'; do
  flat "$unpacked/kelb.txt" | grep -qF -e "$windows" || fail "kelb.txt does not tell $windows"
done
for windows in 'cd /d C:\jobs\today' '%ERRORLEVEL%' '$LASTEXITCODE' 'kelb.txt'; do
  flat "$unpacked/README.txt" | grep -qF -e "$windows" || fail "README.txt does not tell $windows"
done

mkdir "$work/run"
cp "$example" "$work/run/kelb.in"
out=$(cd "$work/run" && wine "$unpacked/bin/kelb.exe" 2>/dev/null) || fail "kelb.exe ended with status $?"
[ -z "$out" ] || fail "kelb.exe wrote to standard output: $out"
printf '2\r\n3\r\n' | cmp - "$work/run/kelb.out" || fail "kelb.out is not 2 CR LF 3 CR LF"

# The manual's cmd sessions, each example block one session: its
# "C:\...>command" lines run as one batch file under Wine's cmd, in
# C:\jobs\today with the zip's bin folder on PATH, must print the lines the
# manual shows below them. Each session shows kelb.in with "type kelb.in"
# before it runs kelb; the lines shown are first put into kelb.in.
today=$WINEPREFIX/drive_c/jobs/today
wine cmd /c exit >/dev/null 2>&1
mkdir -p "$today"
bin="Z:$(echo "$unpacked/bin" | tr / '\\')"
batch=$work/session.bat
tr -d '\r' <"$unpacked/kelb.txt" | sed -n '/^EXAMPLES/,/^SEE ALSO/p' >"$work/examples"
runSession() {
  local i=0
  while [ $i -lt ${#commands[@]} ] && [ "${commands[$i]}" != "type kelb.in" ]; do i=$((i + 1)); done
  [ $i -lt ${#commands[@]} ] || fail "a cmd session of kelb.txt does not show kelb.in: ${commands[*]}"
  printf '%s' "${shown[$i]}" | sed 's/$/\r/' >"$today/kelb.in"
  { echo '@echo off'; echo "set PATH=$bin;%PATH%"; echo 'cd /d C:\jobs\today'; printf '%s\n' "${commands[@]}"; } |
    sed 's/$/\r/' >"$batch"
  local got expected
  got=$(wine cmd /c "Z:$(echo "$batch" | tr / '\\')" 2>/dev/null | tr -d '\r') || true
  expected=$(printf '%s' "${shown[@]}")
  [ "$got" = "$expected" ] || fail "cmd: ${commands[*]} printed\n$got\ninstead of\n$expected"
  sessions=$((sessions + 1))
}
commands=() shown=() sessions=0
while IFS= read -r line; do
  if [[ $line =~ ^\ +[A-Z]:\\[^\>]*\>(.*)$ ]]; then
    commands+=("${BASH_REMATCH[1]}") shown+=("")
  elif [ ${#commands[@]} -gt 0 ] && { [[ $line =~ ^\ {14} ]] || [ -z "$line" ]; }; then
    shown[-1]+="${line:14}"$'\n'
  elif [ ${#commands[@]} -gt 0 ]; then
    runSession
    commands=() shown=()
  fi
done <"$work/examples"
[ ${#commands[@]} -eq 0 ] || runSession
[ "$sessions" -ge 2 ] || fail "kelb.txt shows $sessions cmd sessions, not the two examples"
echo "zip test passed: $name.zip (and the manual's $sessions cmd sessions under Wine)"
