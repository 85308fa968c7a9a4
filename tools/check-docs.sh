#!/usr/bin/env bash
# Keeps the documents true to the tree. Every path into the tree that
# README.md, doc/HACKING.md or doc/platforms.md names in backquotes must exist
# (a path is checked when its first part is an entry at the top of the tree
# other than a build or output folder, so names inside the packages and the
# builds are left alone). Every name that they place in a file of the tree,
# as "`NAME` in `path`" ("`A` and `B` in `path`", or "(`NAME`, `path`)"),
# must be a word of that file. With --run, every command of a block marked
#     <!-- checked: tools/check-docs.sh runs this block -->
# runs from the top of the tree and must succeed; .ci/run does that at its
# end, once the builds those commands use are in place.
set -euo pipefail
cd "$(dirname "$0")/.."
docs=(README.md doc/HACKING.md doc/platforms.md)
marker='<!-- checked: tools/check-docs.sh runs this block -->'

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
# The commands of each marked block: its indented lines after the marker.
for doc in "${docs[@]}"; do
  mapfile -t commands < <(awk -v marker="$marker" '
    $0 == marker { inBlock = 1; started = 0; next }
    inBlock && /^    / { sub(/^    /, ""); print; started = 1; next }
    inBlock && /^$/ && !started { next }
    { inBlock = 0 }' "$doc")
  for command in "${commands[@]}"; do
    echo "check-docs: $doc: $command"
    bash -euo pipefail -c "$command" || { echo "check-docs: FAILED ($doc): $command" >&2; exit 1; }
  done
done
echo "check-docs: every checked command ran"
