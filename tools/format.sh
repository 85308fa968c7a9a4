#!/usr/bin/env bash
# Formats every C++ source of the tree in place with .clang-format: in a git
# clone the tracked ones and the untracked ones git does not ignore, in a
# tree without git (an unpacked source archive) every one outside the
# top-level build and output folders. With --check it changes nothing, names
# each place the formatter would change, and fails if there is one
# (tools/static-checks.sh runs that).
# Another major version of clang-format lays code out otherwise, so only 14
# is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=
for candidate in clang-format clang-format-14; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then formatter=$candidate; fi
done
[ -n "$formatter" ] || { echo "format: clang-format 14 is needed (Debian: apt-get install clang-format-14)" >&2; exit 1; }

# The list is made first, so that a failure to make it stops the script.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  list=$(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' | tr '\0' '\n')
else
  # The top-level build and output folders: .gitignore's lines /NAME/, as
  # cmake/BuildFolders.cmake reads them.
  prune=(-name .git)
  while IFS= read -r line; do
    if [[ $line =~ ^/([^/]+)/$ ]]; then prune+=(-o -path "./${BASH_REMATCH[1]}"); fi
  done <.gitignore
  list=$(find . \( "${prune[@]}" \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' |
           LC_ALL=C sort)
fi
files=()
while IFS= read -r file; do
  # A tracked file deleted from the working tree is no source any more.
  if [ -f "$file" ]; then files+=("$file"); fi
done <<<"$list"
[ "${#files[@]}" -gt 0 ] || { echo "format: no C++ source found in $(pwd -P)" >&2; exit 1; }
if [ "${1:-}" != --check ]; then exec "$formatter" -i -- "${files[@]}"; fi
"$formatter" --dry-run --Werror -- "${files[@]}" ||
  { echo "format: not as .clang-format says (tools/format.sh formats them)" >&2; exit 1; }
