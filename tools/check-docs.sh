#!/usr/bin/env bash
# Runs the commands the documents mark as checked. Every command of a block
# of README.md, doc/HACKING.md or doc/platforms.md marked
#     <!-- checked: tools/check-docs.sh runs this block -->
# runs from the top of the tree and must succeed; every failing command is
# reported, and a command that needs a build not made yet stops the check
# first, naming the command that makes it. Without --run it only lists them.
# .ci/run runs them at its end, once the builds those commands use are in
# place. What the documents say of the tree (the paths and the names they
# place in files, the tests the manual names) is a test: `ctest -L rules`.
#
# The manual page marks its recipes that a test runs the same way: a comment
#     .\" checked: tests/.../name_test.sh runs this block
# (or "..., tests/.../other_test.sh and bench/name.sh run this block": a
# benchmark in bench/ may run one too) before a block between .nf and .fi.
#     tools/check-docs.sh --manual-block TEST N
# prints the N-th block (from 1) marked for TEST as the page prints it, its
# escapes turned into the characters they stand for; an escape this does not
# know stops it, so that no test runs other text than the page shows.
set -euo pipefail
cd "$(dirname "$0")/.."
docs=(README.md doc/HACKING.md doc/platforms.md)
marker='<!-- checked: tools/check-docs.sh runs this block -->'
manual=doc/kelb.1.in
manualMarker='.\" checked: '

if [ "${1:-}" = --manual-block ]; then
  [ "$#" = 3 ] || { echo "usage: $0 --manual-block TEST N" >&2; exit 2; }
  # The marker through the environment: awk -v would take its backslash.
  MARKER=$manualMarker awk -v test="$2" -v wanted="$3" '
    index($0, ENVIRON["MARKER"]) == 1 && index(" " $0 " ", " " test " ") + index($0, " " test ",") { marked = 1; next }
    marked && $0 == ".nf" { inBlock = 1; count++; next }
    inBlock && $0 == ".fi" { inBlock = 0; marked = 0; next }
    inBlock && count == wanted { print }' "$manual" |
    perl -pe '
      my %printed = ("-" => "-", "e" => "\\", "&" => "", "(aq" => "\x27", "(ha" => "^", "(ti" => "~", "(dq" => "\"");
      die "check-docs: an escape the block reader does not know: $_" if /\\(?!-|e|&|\(aq|\(ha|\(ti|\(dq)/;
      s/\\(-|e|&|\(aq|\(ha|\(ti|\(dq)/$printed{$1}/g'
  exit 0
fi

# The commands of each marked block: its indented lines after the marker, as
# "document<TAB>command".
blocks=()
for doc in "${docs[@]}"; do
  mapfile -t -O "${#blocks[@]}" blocks < <(awk -v marker="$marker" -v doc="$doc" '
    $0 == marker { inBlock = 1; started = 0; next }
    inBlock && /^    / { sub(/^    /, ""); print doc "\t" $0; started = 1; next }
    inBlock && /^$/ && !started { next }
    { inBlock = 0 }' "$doc")
done

if [ "${1:-}" != --run ]; then
  for block in "${blocks[@]}"; do echo "check-docs: ${block/$'\t'/: }"; done
  exit 0
fi

# A command that configures its own build makes what it runs; any other one
# runs what a build made before: ctest --preset NAME that build's tests, a
# build*/ program that program. Whatever is missing stops the check at once,
# naming the command that makes it.
presetBuild() { if [ "$1" = default ]; then echo build; else echo "build-$1"; fi; }
buildPreset() { if [ "$1" = build ]; then echo default; else echo "${1#build-}"; fi; }
missing=()
for block in "${blocks[@]}"; do
  command=${block#*$'\t'}
  case $command in *'cmake --preset'* | *'cmake --workflow'*) continue ;; esac
  needed=()
  if [[ $command =~ ctest\ --preset\ ([a-z-]+) ]]; then
    needed+=("$(presetBuild "${BASH_REMATCH[1]}")/CTestTestfile.cmake")
  fi
  read -ra words <<<"$command"
  for word in "${words[@]}"; do
    case $word in build*/*) needed+=("$word") ;; esac
  done
  absent=()
  for file in "${needed[@]}"; do
    [ -e "$file" ] || absent+=("$file")
  done
  [ "${#absent[@]}" -gt 0 ] || continue
  preset=$(buildPreset "${absent[0]%%/*}")
  missing+=("$command needs ${absent[*]}: make it first with \`cmake --preset $preset && cmake --build --preset $preset\`")
done
if [ "${#missing[@]}" -gt 0 ]; then
  printf 'check-docs: %s\n' "${missing[@]}" >&2
  exit 1
fi

# Every command runs, and every failure is reported at the end.
failures=()
for block in "${blocks[@]}"; do
  doc=${block%%$'\t'*}
  command=${block#*$'\t'}
  echo "check-docs: $doc: $command"
  bash -euo pipefail -c "$command" || failures+=("($doc, status $?): $command")
done
if [ "${#failures[@]}" -gt 0 ]; then
  printf 'check-docs: FAILED %s\n' "${failures[@]}" >&2
  echo "check-docs: ${#failures[@]} of ${#blocks[@]} checked commands failed" >&2
  exit 1
fi
echo "check-docs: all ${#blocks[@]} checked commands ran"
