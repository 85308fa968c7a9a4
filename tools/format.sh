#!/usr/bin/env bash
# Formats every tracked C++ source of the tree in place with .clang-format.
# With --check it changes nothing, names each file the formatter would
# change, and fails if there is one (tools/static-checks.sh runs that).
# Another major version of clang-format lays code out otherwise, so only 14
# is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    formatter=$candidate
    break
  fi
done
[ -n "$formatter" ] || { echo "format: clang-format 14 is needed (Debian: apt-get install clang-format-14)" >&2; exit 1; }

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
if [ "${1:-}" != --check ]; then
  "$formatter" -i -- "${files[@]}"
  exit 0
fi
unformatted=$(for file in "${files[@]}"; do
                "$formatter" -- "$file" | cmp -s - "$file" || echo "$file"
              done)
if [ -n "$unformatted" ]; then
  echo "not formatted as .clang-format says (tools/format.sh formats them):" >&2
  echo "$unformatted" >&2
  exit 1
fi
