#!/usr/bin/env bash
# Static checks over the product code in src/: the layer rule, clang-tidy
# with the checks of .clang-tidy over both builds (the Windows one needs the
# tools of tools/install-windows-toolchain.sh), then cppcheck's warning,
# performance and portability checks; then the layout of every C++ source of
# the tree (.clang-format). Any finding fails the script, and so does a tool
# that fails or is missing. clang-tidy and cppcheck run
# CMAKE_BUILD_PARALLEL_LEVEL jobs, every core when it is not set. Needs
# clang-tidy, cppcheck, clang-format 14 and the Windows tools; not git.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "static checks: CMAKE_BUILD_PARALLEL_LEVEL is \"$jobs\", not a job count" >&2; exit 1; }
for tool in clang-tidy cppcheck i686-w64-mingw32-g++; do
  command -v "$tool" >/dev/null || { echo "static checks: $tool is needed and not installed" >&2; exit 1; }
done

# The layers of src/ (doc/HACKING.md): each folder, and the folders whose
# headers its files may include. Every library has all of src/ on its include
# path, so only this keeps an upward or cross-backend include out. Outside the
# two backends a file includes no system header but the C++ library's and
# the compiler's intrinsics and cpuid.h: only the backends speak POSIX or kernel32.
LAYERS='
platform          platform
platform/posix    platform/posix platform
platform/windows  platform/windows platform
textio            textio platform
failure           failure textio platform
driver            driver driver/item_pass failure textio platform
driver/item_pass  driver/item_pass
'
# Prints file:line: include for every include under $1/src that the map above
# forbids, and for every file in a folder that the map does not name.
layerViolations() {
  (cd "$1" && grep -rn --include='*.cpp' --include='*.h' --include='*.S' -E '^[[:space:]]*#[[:space:]]*include' src) |
    awk -v layers="$LAYERS" '
      BEGIN {
        n = split(layers, rows, "\n")
        for (r = 1; r <= n; r++) {
          count = split(rows[r], folders, " ")
          for (f = 2; f <= count; f++) allowed[folders[1], folders[f]] = 1
          if (count > 0) known[folders[1]] = 1
        }
      }
      {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
        text = substr(rest, length(line) + 2)
        folder = file; sub(/^src\//, "", folder); sub(/\/[^\/]*$/, "", folder)
        if (!(folder in known)) { print file ":" line ": " text "  (folder " folder " is in no layer)"; next }
        backend = folder ~ /^platform\/(posix|windows)$/
        if (match(text, /"[^"]*"/)) {
          header = substr(text, RSTART + 1, RLENGTH - 2); sub(/\/[^\/]*$/, "", header)
          if (!((folder, header) in allowed)) print file ":" line ": " text "  (" folder " may not include " header ")"
        } else if (match(text, /<[^>]*>/)) {
          header = substr(text, RSTART + 1, RLENGTH - 2)
          if (!backend && header ~ /\.h$/ && header !~ /(intrin|cpuid)\.h$/)
            print file ":" line ": " text "  (only platform/posix and platform/windows include system headers)"
        }
      }'
}

# The check first proves that it catches what it is for, on planted files.
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
# Each layer includes one above it, or a backend's header; the first include
# of each file is one the map allows.
mkdir -p "$planted/src/textio" "$planted/src/platform" "$planted/src/failure" "$planted/src/driver/item_pass"
printf '#include "textio/text_channel.h"\n#include "platform/posix/system_calls.h"\n#include "failure/failure.h"\n' \
  >"$planted/src/textio/upward.cpp"
printf '#include "platform/windows_types.h"\n#include "failure/failure.h"\n#include <unistd.h>\n' \
  >"$planted/src/platform/upward.h"
printf '#include "textio/text_channel.h"\n#include "driver/driver.h"\n' >"$planted/src/failure/upward.cpp"
printf '#include "driver/item_pass/item_pass.h"\n#include "platform/windows_types.h"\n' \
  >"$planted/src/driver/item_pass/upward.cpp"
expected='src/driver/item_pass/upward.cpp:2 src/failure/upward.cpp:2 src/platform/upward.h:2 src/platform/upward.h:3'
expected+=' src/textio/upward.cpp:2 src/textio/upward.cpp:3'
found=$(layerViolations "$planted" | cut -d: -f1,2 | sort | tr '\n' ' ')
if [ "$found" != "$expected " ]; then
  echo "layer check: the planted includes gave \"$found\", not \"$expected\"" >&2
  exit 1
fi
violations=$(layerViolations .)
if [ -n "$violations" ]; then
  echo "includes that break the layers (doc/HACKING.md, The layers):" >&2
  echo "$violations" >&2
  exit 1
fi

# clang-tidy needs the compile commands; configuring alone is enough.
cmake -S . -B build-static -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_ASM_COMPILER=clang >/dev/null
find src -name '*.cpp' -not -path 'src/platform/windows/*' -not -name '*_i386.cpp' -print0 | sort -z |
  xargs -0 -P "$jobs" -n 1 clang-tidy -p build-static --quiet \
  2> >(grep -v "warnings\? generated" >&2)
# The Windows backend, the i386 files and the shared code as kelb.exe builds
# them: every source of the mingw-w64 build's compile commands (configured
# only, in build-static-windows/), for clang's i686-w64-mingw32 target, with
# the cross compiler's C++ library and Windows headers and clang's own
# intrinsics.
cmake --no-warn-unused-cli -S . -B build-static-windows -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
      -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake >/dev/null
grep -q '/src/platform/windows/file_services\.cpp"' build-static-windows/compile_commands.json ||
  { echo "build-static-windows/compile_commands.json holds no Windows backend" >&2; exit 1; }
# A GCC option that clang does not know, and that changes only where GCC
# places code: clang-tidy would stop at it.
sed -i 's/ -fno-reorder-blocks-and-partition//g' build-static-windows/compile_commands.json
windows_includes=()
while IFS= read -r directory; do windows_includes+=("--extra-arg=-isystem$directory"); done < <(
  i686-w64-mingw32-g++ -std=c++20 -E -x c++ -v - </dev/null 2>&1 |
    sed -n '/#include <...> search starts here:/,/End of search list./s/^ //p' |
    grep -E 'include/c\+\+|/i686-w64-mingw32/include$')
grep -o '"file": "[^"]*/src/[^"]*\.cpp"' build-static-windows/compile_commands.json | cut -d'"' -f4 | sort |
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
# Hooks that only tests, fuzz targets and benchmarks call are declared in
# name_testing.h and defined in name_testing.cpp; the state they reach is
# declared in name_state.h. Within src only name.cpp, name_testing.cpp and
# (for the state) name_testing.h include them.
misplaced=$(grep -rn --include='*.cpp' --include='*.h' -E '#include "[a-z0-9_/]+_(testing|state)\.h"' src |
  awk -F: '{ match($3, /[a-z0-9_]+_(testing|state)\.h/); header = substr($3, RSTART, RLENGTH);
             module = header; sub(/_(testing|state)\.h$/, "", module); file = $1; sub(/.*\//, "", file);
             if (file != module ".cpp" && file != module "_testing.cpp" &&
                 !(file == module "_testing.h" && header == module "_state.h")) print $1 ":" $2 ": " $3 }')
if [ -n "$misplaced" ]; then
  echo "testing or state headers included by the product:" >&2
  echo "$misplaced" >&2
  exit 1
fi
# Every tracked C++ source as .clang-format lays it out.
tools/format.sh --check
echo "static checks: clean"
