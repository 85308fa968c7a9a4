#!/usr/bin/env bash
# Static checks over the product code in src/: clang-tidy with the checks of
# .clang-tidy over the builds for Linux x86-64, for the other Linux
# processors (arm64, ppc64le, s390x, riscv64, with their cross compilers'
# headers) and Windows (which needs the tools of
# tools/install-windows-toolchain.sh), then cppcheck's warning, performance
# and portability checks; then the layout of every C++ source of the tree
# (.clang-format). Any finding fails the script, and so does a tool that
# fails or is missing. clang-tidy and cppcheck run CMAKE_BUILD_PARALLEL_LEVEL
# jobs, every core when it is not set. Needs clang-tidy, cppcheck,
# clang-format 14 and the Windows tools; not git. The tree's own rules (the
# layers among them) are tests: `ctest --preset default -L rules`.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "static checks: CMAKE_BUILD_PARALLEL_LEVEL is \"$jobs\", not a job count" >&2; exit 1; }
for tool in clang-tidy cppcheck i686-w64-mingw32-g++ aarch64-linux-gnu-g++ powerpc64le-linux-gnu-g++ \
  s390x-linux-gnu-g++ riscv64-linux-gnu-g++; do
  command -v "$tool" >/dev/null || { echo "static checks: $tool is needed and not installed" >&2; exit 1; }
done

# clang-tidy needs the compile commands; configuring alone is enough.
cmake -S . -B build-static -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_ASM_COMPILER=clang >/dev/null
# The sources a build compiles, from its compile commands.
buildSources() { grep -o '"file": "[^"]*/src/[^"]*\.cpp"' "$1/compile_commands.json" | cut -d'"' -f4 | sort; }
buildSources build-static | xargs -d "\n" -P "$jobs" -n 1 clang-tidy -p build-static --quiet \
  2> >(grep -v "warnings\? generated" >&2)
# Each other Linux processor's files and the shared code as its build
# compiles them (configured only, in build-static-<processor>/), for clang's
# target of that processor with the cross compiler's headers.
for entry in aarch64:aarch64-linux-gnu ppc64le:powerpc64le-linux-gnu s390x:s390x-linux-gnu riscv64:riscv64-linux-gnu; do
  processor=${entry%%:*} triple=${entry#*:}
  cmake --no-warn-unused-cli -S . -B "build-static-$processor" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        -DBUILD_TESTING=OFF -DKELB_KEEP_COLD_CODE_IN_PLACE=OFF -DCMAKE_TOOLCHAIN_FILE="cmake/$triple.cmake" >/dev/null
  buildSources "build-static-$processor" |
    xargs -d "\n" -P "$jobs" -n 1 clang-tidy -p "build-static-$processor" --quiet --extra-arg=--target="$triple" \
    2> >(grep -v "warnings\? generated" >&2)
done
# The Windows backend, the i386 files and the shared code as kelb.exe builds
# them: every source of the mingw-w64 build's compile commands (configured
# only, in build-static-windows/), for clang's i686-w64-mingw32 target, with
# the cross compiler's C++ library and Windows headers and clang's own
# intrinsics.
# GCC's option that keeps cold paths in place is one clang does not know,
# and it changes only where GCC places code: left out here.
cmake --no-warn-unused-cli -S . -B build-static-windows -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
      -DKELB_KEEP_COLD_CODE_IN_PLACE=OFF -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake >/dev/null
grep -q '/src/platform/windows/file_services\.cpp"' build-static-windows/compile_commands.json ||
  { echo "build-static-windows/compile_commands.json holds no Windows backend" >&2; exit 1; }
windows_includes=()
while IFS= read -r directory; do windows_includes+=("--extra-arg=-isystem$directory"); done < <(
  i686-w64-mingw32-g++ -std=c++20 -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p' |
    grep -E 'include/c\+\+|/i686-w64-mingw32/include$')
buildSources build-static-windows |
  xargs -d "\n" -P "$jobs" -n 1 clang-tidy -p build-static-windows --quiet --extra-arg=--target=i686-w64-mingw32 \
        --extra-arg=-nostdinc++ "${windows_includes[@]}" \
  2> >(grep -v "warnings\? generated" >&2)

cppcheck --enable=warning,performance,portability --std=c++20 --language=c++ --inline-suppr \
         --error-exitcode=1 --quiet -j "$jobs" -I src --suppress=missingIncludeSystem src
# Again as kelb.exe builds it: the mingw-w64 build's sources and flags, with
# 32-bit Windows' type sizes.
cppcheck --enable=warning,performance,portability --std=c++20 --inline-suppr --error-exitcode=1 --quiet \
         -j "$jobs" --suppress=missingIncludeSystem --platform=win32A \
         --project=build-static-windows/compile_commands.json
# Every tracked C++ source as .clang-format lays it out.
tools/format.sh --check
echo "static checks: clean"
