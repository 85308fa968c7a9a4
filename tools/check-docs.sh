#!/usr/bin/env bash
# Keeps the documents true to the tree. Every path into the tree that
# README.md, doc/HACKING.md or doc/platforms.md names in backquotes must exist
# (a path is checked when its first part is an entry at the top of the tree
# other than a build or output folder, so names inside the packages and the
# builds are left alone). With --run, every command of a block marked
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
