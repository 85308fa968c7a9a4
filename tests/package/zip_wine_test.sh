#!/usr/bin/env bash
# Checks the zip that `cmake --workflow --preset windows` makes, as a Windows
# user meets it: unpacked, it holds kelb.exe, README.txt, the manual as text
# (kelb.txt) and LICENSE.txt, every text file with CR LF line ends and no
# line over 78 columns; the manual reads as a Windows document (no manual
# page header, footer or SYNOPSIS; left-aligned, "-" bullets), names no Linux-only mechanism and tells
# how to run kelb and read its exit code in cmd and PowerShell; both texts
# name the build's contact for defects (or, for a build that names none, no
# address); README.txt's example report is what
# this kelb.exe writes; the PowerShell lines that write kelb.in write one
# that kelb.exe reads; and the manual's cmd sessions, run under Wine's cmd
# in a fresh Wine prefix with the zip's kelb.exe, print what the manual
# shows.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/lib.sh
build=${KELB_WINDOWS_BUILD:-build-windows-release}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=kelb-${version}-win32
zip=$(realpath "$build/$name.zip")
example=$(realpath examples/kelb.in)

fail() { echo "FAIL: $*" >&2; exit 1; }
nl=$'\n'
work=$(mktemp -d)
# A Wine prefix of its own, so that the run depends on no earlier Wine use;
# its server is stopped before the prefix goes.
export WINEPREFIX=$work/wine WINEDEBUG=-all
trap 'stopWineServer "$WINEPREFIX"; rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$zip")
unpacked=$work/$name
for file in bin/kelb.exe README.txt kelb.txt LICENSE.txt; do
  [ -f "$unpacked/$file" ] || fail "$name.zip has no $name/$file"
done
# Exactly these, so that nothing of the Linux package slips in.
files=$(cd "$unpacked" && find . -type f | sort | tr '\n' ' ')
[ "$files" = "./LICENSE.txt ./README.txt ./bin/kelb.exe ./kelb.txt " ] || fail "$name.zip holds $files"

# No command at a pipeline's end here stops reading before its input ends
# (as grep -q, head or an awk that exits do): the writer's SIGPIPE would
# end the script with status 141 under pipefail, and without a word. grep -q
# reads a here-string instead, of the words as a reader sees them, whatever
# the line breaks.
flat() { tr -d '\r' <"$1" | tr -s ' \n' '  '; }
declare -A flatText
for file in README.txt kelb.txt; do flatText[$file]=$(flat "$unpacked/$file"); done

for file in README.txt kelb.txt LICENSE.txt; do
  text=$unpacked/$file
  [ -s "$text" ] || fail "$file is empty"
  # Every LF follows a CR, and the file ends with a line end.
  [ "$(tr -cd '\n' <"$text" | wc -c)" = "$(grep -c $'\r$' "$text")" ] || fail "$file has a line end without CR"
  [ "$(tail -c 2 "$text" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$file does not end with CR LF"
done
for file in README.txt kelb.txt; do
  long=$(tr -d '\r' <"$unpacked/$file" | awk 'length($0) > 78 { print NR ": " $0 }')
  [ -z "$long" ] || fail "$file has lines over 78 columns:${nl}$long"
done
grep -q '^EXIT CODE' "$unpacked/kelb.txt" || fail "kelb.txt is not the manual as text"
# Left-aligned with one space between words, as a text written for Windows:
# no line with a run of spaces between two words (a definition's short term,
# "217    A failure...", stands in a column of its own), and no "o" for a
# bullet.
spaced=$(tr -d '\r' <"$unpacked/kelb.txt" | sed -E 's/^( +[^ ]+) {2,}/\1 /' | grep -nE '[^ ]  +[^ ]' || true)
[ -z "$spaced" ] || fail "kelb.txt has runs of spaces between words:${nl}$spaced"
bullets=$(tr -d '\r' <"$unpacked/kelb.txt" | grep -nE '^ +o ' || true)
[ -z "$bullets" ] || fail "kelb.txt has \"o\" bullets:${nl}$bullets"
grep -qE '^ +- [A-Za-z]' "$unpacked/kelb.txt" || fail "kelb.txt has no bullet \"-\""
grep -q 'MIT License' "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not the licence"
# A Windows document: a plain title, none of a manual page's furniture.
title=$(sed -n 1p "$unpacked/kelb.txt")
[ "$title" = "kelb $version for Windows"$'\r' ] || fail "kelb.txt's title is $title"
for furniture in 'KELB(1)' 'User Commands' SYNOPSIS 'EXIT STATUS'; do
  ! grep -qF -e "$furniture" "$unpacked/kelb.txt" || fail "kelb.txt carries the manual page's $furniture"
done
# PowerShell's own -Directory is Windows' word, where the text says folder.
for linuxOnly in flock ulimit 'permission bits' awk sed root 'od -c' printf Linux POSIX directory 'exit status'; do
  ! grep -qiw -e "$linuxOnly" <<<"${flatText[kelb.txt]//-Directory/}" || fail "kelb.txt names $linuxOnly"
  ! grep -qiw -e "$linuxOnly" <<<"${flatText[README.txt]}" || fail "README.txt names $linuxOnly"
done
# Where a defect goes: the build's contact, or, where it names none,
# whoever supplied it, and no address.
contact=$(tr -d '\n' <"$build/doc/package_contact.txt")
if [ -z "$contact" ]; then
  for text in README.txt kelb.txt; do
    address=$(grep -oE '[A-Za-z0-9._-]+@[A-Za-z0-9-]+\.[A-Za-z0-9.-]+' <<<"${flatText[$text]}" || true)
    [ -z "$address" ] || fail "$text of a build without a contact names $address"
  done
  contact='whoever supplied this build of kelb, which names no contact of its own'
  readmeContact='names no contact of its own: send a defect to whoever supplied it'
else
  readmeContact=$contact
fi
for windows in 'cd /d C:\jobs\today' '%ERRORLEVEL%' '$LASTEXITCODE' 'Get-Content kelb.in' 'findstr /n' 'share mode 0' \
               'read-only attribute' 'no dialog box' 'current folder' 'exit code' 'FF FE' 'Format-Hex kelb.in' \
               'for /d' 'ForEach-Object -Parallel' 'REPORTING DEFECTS' "$contact" '(Get-Item kelb.exe).VersionInfo'; do
  grep -qF -e "$windows" <<<"${flatText[kelb.txt]}" || fail "kelb.txt does not tell $windows"
done
for windows in 'cd /d C:\jobs\today' '%ERRORLEVEL%' '$LASTEXITCODE' 'kelb.txt' 'FF FE' 'Reporting a defect' "$readmeContact" \
               'Windows 8 to 11'; do
  grep -qF -e "$windows" <<<"${flatText[README.txt]}" || fail "README.txt does not tell $windows"
done
# The supported range README.txt names is the manifest's: Windows 8, 8.1,
# and 10 and 11.
supported=$(grep -ao 'supportedOS Id="{[0-9a-f-]*}"' "$unpacked/bin/kelb.exe" | tr '\n' ' ')
[ "$supported" = 'supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}" supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}" supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" ' ] ||
  fail "kelb.exe's manifest declares $supported, not Windows 8 to 11"

# kelb.exe's version line, as the manual's Select-String finds it (Wine has
# no PowerShell: its pattern, a plain regular expression, is taken as grep's):
# the version and a commit, once.
pattern=$(grep -oE "\(Select-String '[^']*' kelb\.exe\)\.Matches\.Value" <<<"${flatText[kelb.txt]}" |
          sed "s/^(Select-String '//; s/' kelb.exe).*//") ||
  fail "kelb.txt shows no Select-String that prints kelb.exe's version line alone"
versionLine=$(grep -aoE "$pattern" "$unpacked/bin/kelb.exe" || true)
[[ $versionLine =~ ^kelb\ ${version//./\\.},\ commit\ ([0-9a-f]{40}(-modified)?|unknown)$ ]] ||
  fail "kelb.exe's version line, as the manual finds it, is \"$versionLine\""
# And as cmd's find shows it, which both texts give beside PowerShell's
# line: the file's name, then that line alone. (Wine's find keeps the quotes
# that Windows' takes off its word: here it gets the word bare.)
for text in README.txt kelb.txt; do
  grep -qF 'find "commit" kelb.exe' <<<"${flatText[$text]}" || fail "$text does not show find \"commit\" kelb.exe"
done
found=$(cd "$unpacked/bin" && wine find commit kelb.exe 2>/dev/null | tr -d '\r') || fail "find commit kelb.exe failed"
[ "$found" = "$(printf '\n---------- KELB.EXE\n%s' "$versionLine")" ] || fail "find \"commit\" kelb.exe shows \"$found\""

printf '2\r\n3\r\n' >"$work/answer"
mkdir "$work/run"
cp "$example" "$work/run/kelb.in"
out=$(cd "$work/run" && wine "$unpacked/bin/kelb.exe" 2>/dev/null) || fail "kelb.exe ended with status $?"
[ -z "$out" ] || fail "kelb.exe wrote to standard output: $out"
cmp "$work/answer" "$work/run/kelb.out" || fail "kelb.out is not 2 CR LF 3 CR LF"

# The worked example as Windows PowerShell 5.1 writes it with ">": UTF-16
# with FF FE. kelb.exe fails at the first line, and README.txt's example
# report is, line for line, what it writes.
printf '3 5\r\n2\r\n1\r\n3\r\n' >"$work/worked-example"
utf16Example() { printf '\377\376'; iconv -f ASCII -t UTF-16LE "$work/worked-example"; }
mkdir "$work/utf16"
utf16Example >"$work/utf16/kelb.in"
status=0
(cd "$work/utf16" && wine "$unpacked/bin/kelb.exe" >"$work/utf16/report" 2>/dev/null) || status=$?
[ "$status" = 217 ] || fail "kelb.exe on UTF-16 ended with status $status"
tr -d '\r' <"$unpacked/README.txt" | awk '!seen && /this kelb.exe says:$/ { on = 1; next }
                                           on && /^  / { print substr($0, 3); seen = 1; next }
                                           on && seen { print ""; on = 0 }' | sed 's/$/\r/' >"$work/utf16/shown"
cmp -s "$work/utf16/shown" "$work/utf16/report" ||
  fail "README.txt's example report is${nl}$(cat "$work/utf16/shown")${nl}where kelb.exe reports${nl}$(cat "$work/utf16/report")"
[ "$(sed -n 2p "$work/utf16/report")" = $'EINOUTERROR : Invalid input\r' ] || fail "kelb.exe on UTF-16: $(cat "$work/utf16/report")"

# PowerShell's lines that write kelb.in, in both texts: Wine has no
# PowerShell, so each one's bytes are made here as PowerShell makes them
# (each string ASCII and followed by CR LF, with "-Encoding Ascii" in 5.1 and
# 7 alike; "(Get-Content kelb.in) |" reads the UTF-16 file above line by
# line), must be the worked example that the manual says they write, and
# kelb.exe must read them.
writes=0
for text in kelb.txt README.txt; do
  lines=$(grep -oE "\\\$lines = '[^']*'(, '[^']*')*" <<<"${flatText[$text]}" | sed -n '1s/^[^=]*= //p') || true
  while IFS= read -r write; do
    [[ $write =~ -Encoding\ [Aa]scii$ ]] || fail "$text: $write writes no ASCII"
    case $write in
    '(Get-Content kelb.in) | '*)
      utf16Example >"$work/utf16/kelb.in"
      iconv -f UTF-16 -t ASCII "$work/utf16/kelb.in" | tr -d '\r' | sed 's/$/\r/' >"$work/written" ;;
    *'$lines'*)
      [ -n "$lines" ] || fail "$text: $write, but no \$lines = ..."
      values=$lines ;;&
    *'$lines'* | *"'"*)
      [[ $write == *'$lines'* ]] || values=$(echo "$write" | sed "s/^Set-Content kelb.in //; s/ -Encoding.*//")
      echo "$values" | grep -o "'[^']*'" | tr -d "'" | sed 's/$/\r/' >"$work/written" ;;
    *) fail "$text: $write: no strings to write" ;;
    esac
    cmp -s "$work/written" "$work/worked-example" || fail "$text: $write writes${nl}$(od -c "$work/written")"
    rm -f "$work/run/kelb.out"
    cp "$work/written" "$work/run/kelb.in"
    (cd "$work/run" && wine "$unpacked/bin/kelb.exe" >/dev/null 2>&1) || fail "kelb.exe does not read what $write writes"
    cmp -s "$work/answer" "$work/run/kelb.out" || fail "kelb.out from what $write writes is not 2 and 3"
    writes=$((writes + 1))
  done < <(grep -oE "(\(Get-Content kelb\.in\) \| |\\\$lines \| )?(Set-Content|Out-File) kelb\.in[^-]*-Encoding [A-Za-z]+" <<<"${flatText[$text]}")
done
[ "$writes" -ge 4 ] || fail "the texts show $writes PowerShell lines that write kelb.in, not 4"

# The manual's cmd sessions, each example block one session: its
# "C:\...>command" lines run as one batch file under Wine's cmd, from the
# folder of its first prompt (its folders made afresh) with the zip's bin
# folder on PATH, and must print the lines the manual shows below them. cmd
# prints an empty line before each prompt, which a batch run does not: the
# manual must show it, and it is left out of the comparison. The files a
# session shows with "type" before its first command other than "type" or
# "cd" are its input, first written with the lines shown. A batch file of the session's is
# started with "call", so that it returns as it does at the prompt.
drive=$WINEPREFIX/drive_c
wine cmd /c exit >/dev/null 2>&1
bin="Z:$(echo "$unpacked/bin" | tr / '\\')"
batch=$work/session.bat
tr -d '\r' <"$unpacked/kelb.txt" | sed -n '/^EXAMPLES/,/^REPORTING DEFECTS/p' >"$work/examples"
unixPath() { echo "$drive/$(echo "${1#C:\\}" | tr '\\' /)"; }
runSession() {
  local i folder top input inputs=() got expected
  for folder in "${folders[@]}"; do
    top=${folder#C:\\}
    top=${top%%\\*}
    [ -z "$top" ] || rm -rf "${drive:?}/$top"
  done
  for folder in "${folders[@]}"; do mkdir -p "$(unixPath "$folder")"; done
  i=0
  while [ $i -lt ${#commands[@]} ] && [[ ${commands[$i]} =~ ^(type|cd)\ (.+)$ ]]; do
    if [ "${BASH_REMATCH[1]}" = type ]; then
      input=$(unixPath "${folders[$i]}\\${BASH_REMATCH[2]}")
      mkdir -p "$(dirname "$input")"
      printf '%s' "${shown[$i]}" | sed 's/$/\r/' >"$input"
      inputs+=("${BASH_REMATCH[2]}")
    fi
    i=$((i + 1))
  done
  [ $i -lt ${#commands[@]} ] || fail "a cmd session of kelb.txt runs nothing: ${commands[*]}"
  [[ " ${inputs[*]} " == *' kelb.in '* || " ${inputs[*]} " == *'\kelb.in '* ]] ||
    fail "a cmd session of kelb.txt does not show its kelb.in first: ${commands[*]}"
  {
    echo '@echo off'
    echo "set PATH=$bin;%PATH%"
    echo "cd /d ${folders[0]}"
    for command in "${commands[@]}"; do
      [[ " ${inputs[*]} " == *" ${command%% *}.cmd "* ]] && echo "call $command" || echo "$command"
    done
  } | sed 's/$/\r/' >"$batch"
  got=$(wine cmd /c "Z:$(echo "$batch" | tr / '\\')" 2>/dev/null | tr -d '\r') || true
  expected=$(printf '%s' "${shown[@]}")
  [ "$got" = "$expected" ] || fail "cmd: ${commands[*]} printed${nl}$got${nl}instead of${nl}$expected"
  sessions=$((sessions + 1))
}
folders=() commands=() shown=() sessions=0
while IFS= read -r line; do
  if [[ $line =~ ^\ +([A-Z]:\\[^\>]*)\>(.*)$ ]]; then
    if [ ${#commands[@]} -gt 0 ]; then
      [[ ${shown[-1]} == $'\n' || ${shown[-1]} == *$'\n\n' ]] ||
        fail "kelb.txt shows no empty line before the prompt of ${BASH_REMATCH[2]}, as cmd prints it"
      shown[-1]=${shown[-1]%$'\n'}
    fi
    folders+=("${BASH_REMATCH[1]}") commands+=("${BASH_REMATCH[2]}") shown+=("")
  elif [ ${#commands[@]} -gt 0 ] && { [[ $line =~ ^\ {14} ]] || [ -z "$line" ]; }; then
    shown[-1]+="${line:14}"$'\n'
  elif [ ${#commands[@]} -gt 0 ]; then
    runSession
    folders=() commands=() shown=()
  fi
done <"$work/examples"
[ ${#commands[@]} -eq 0 ] || runSession
[ "$sessions" -ge 3 ] || fail "kelb.txt shows $sessions cmd sessions, not the two examples and the many jobs"
echo "zip test passed: $name.zip (and the manual's $sessions cmd sessions under Wine)"
