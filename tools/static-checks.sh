#!/usr/bin/env bash
# Static checks over the product code in src/: clang-tidy with the checks of
# .clang-tidy, then cppcheck's warning, performance and portability checks.
# Either finding anything fails the script.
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
echo "static checks: clean"
