#!/usr/bin/env bash
# Static checks over the product code in src/: clang-tidy with the checks of
# .clang-tidy, then cppcheck's warning, performance and portability checks;
# then the layout of every C++ source of the tree (.clang-format). Any
# finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang-tidy needs the compile commands; configuring alone is enough.
cmake -S . -B build-static -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKELB_BUILD_TESTS=OFF \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_ASM_COMPILER=clang >/dev/null
# The Windows backend and the i386 files are not in this build; the Windows
# build compiles them with warnings as errors.
find src -name '*.cpp' -not -path 'src/platform/windows/*' -not -name '*_i386.cpp' -print0 | sort -z |
  xargs -0 -P "$(nproc)" -n 1 clang-tidy -p build-static --quiet \
  2> >(grep -v "warnings\? generated" >&2)

cppcheck --enable=warning,performance,portability --std=c++20 --language=c++ --inline-suppr \
         --error-exitcode=1 --quiet -j "$(nproc)" -I src --suppress=missingIncludeSystem src
# Hooks that only tests, fuzz targets and benchmarks call live in
# name_testing.h; within src only name.cpp, which defines them, includes it.
misplaced=$(grep -rn --include='*.cpp' --include='*.h' -E '#include "[a-z0-9_/]+_testing\.h"' src |
  awk -F: '{ match($3, /[a-z0-9_]+_testing\.h/); owner = substr($3, RSTART, RLENGTH);
             sub(/_testing\.h$/, ".cpp", owner); file = $1; sub(/.*\//, "", file);
             if (file != owner) print $1 ":" $2 ": " $3 }')
if [ -n "$misplaced" ]; then
  echo "testing headers included by the product:" >&2
  echo "$misplaced" >&2
  exit 1
fi
# Every tracked C++ source as .clang-format lays it out.
tools/format.sh --check
echo "static checks: clean"
