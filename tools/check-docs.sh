#!/usr/bin/env bash
# Keeps the documents true to the tree. Every path into the tree that
# README.md, doc/HACKING.md or doc/platforms.md names in backquotes must exist
# (a path is checked when its first part is an entry at the top of the tree
# other than a build or output folder, so names inside the packages and the
# builds are left alone). Every name that they place in a file of the tree,
# as "`NAME` in `path`" ("`A` and `B` in `path`", or "(`NAME`, `path`)"),
# must be a word of that file. With --run, every command of a block marked
#     <!-- checked: tools/check-docs.sh runs this block -->
# runs from the top of the tree and must succeed; every failing command is
# reported, and a command that needs a build not made yet stops the check
# first, naming the command that makes it. .ci/run does that at its end, once
# the builds those commands use are in place.
#
# The manual page marks its recipes that a test runs the same way: a comment
#     .\" checked: tests/.../name_test.sh runs this block
# (or "... and tests/.../other_test.sh run this block"; a benchmark in
# bench/ may run one too) before a block between .nf and .fi. Every test it
# names must be in the tree.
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
    index($0, ENVIRON["MARKER"]) == 1 && index($0, " " test " ") { marked = 1; next }
    marked && $0 == ".nf" { inBlock = 1; count++; next }
    inBlock && $0 == ".fi" { inBlock = 0; marked = 0; next }
    inBlock && count == wanted { print }' "$manual" |
    perl -pe '
      my %printed = ("-" => "-", "e" => "\\", "&" => "", "(aq" => "\x27", "(ha" => "^", "(ti" => "~", "(dq" => "\"");
      die "check-docs: an escape the block reader does not know: $_" if /\\(?!-|e|&|\(aq|\(ha|\(ti|\(dq)/;
      s/\\(-|e|&|\(aq|\(ha|\(ti|\(dq)/$printed{$1}/g'
  exit 0
fi

failed=0
for doc in "${docs[@]}"; do
  [ -f "$doc" ] || { echo "check-docs: $doc is missing" >&2; failed=1; continue; }
  while IFS= read -r path; do
    case $path in *'<'* | *'*'* | *'$'* | *' '*) continue ;; esac
    case ${path%%/*} in build* | out) continue ;; esac
    [ -e "${path%%/*}" ] || continue
    [ -e "$path" ] || { echo "check-docs: $doc names $path, which is not in the tree" >&2; failed=1; }
  done < <(grep -o '`[^`]*`' "$doc" | tr -d '`' | grep '^[A-Za-z0-9_.-][^/]*/' | sort -u)
done
while IFS= read -r test; do
  [ -f "$test" ] || { echo "check-docs: $manual marks a block for $test, which is not in the tree" >&2; failed=1; }
done < <(grep -F "$manualMarker" "$manual" | grep -oE '(tests|bench)/[^ ]*' | sort -u)
[ "$failed" = 0 ] || exit 1
echo "check-docs: every path the documents name is in the tree"

# Each "name in file" claim, one "doc<TAB>name<TAB>path" line per name. Line
# breaks count as spaces, since a claim may wrap; only names that look like
# code (an identifier, maybe qualified, maybe with "()") and paths to files
# are checked.
claims() {
  perl -0777 -ne '
    s/\s+/ /g;
    my $names = qr/((?:`[^`]+`(?:, | and | or ))*`[^`]+`)/;
    my @found;
    push @found, [$1, $2] while /$names in `([^`]+)`/g;
    push @found, [$1, $2] while /\($names, `([^`]+)`\)/g;
    for my $claim (@found) {
      my ($list, $path) = @$claim;
      next unless -f $path;
      for my $name ($list =~ /`([^`]+)`/g) {
        $name =~ s/\(\)$//;
        next unless $name =~ /^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$/;
        $name =~ s/.*:://;
        print "$ARGV\t$name\t$path\n";
      }
    }' "$1"
}
for doc in "${docs[@]}"; do
  while IFS=$'\t' read -r _ name path; do
    grep -qw -- "$name" "$path" || { echo "check-docs: $doc puts $name in $path, which does not hold it" >&2; failed=1; }
  done < <(claims "$doc")
done
[ "$failed" = 0 ] || exit 1
echo "check-docs: every name the documents place in a file is there"

[ "${1:-}" = --run ] || exit 0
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
