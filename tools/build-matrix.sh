#!/usr/bin/env bash
# kelb built as its users build it, each build running the tests that read the
# built kelb and its manual page (the end-to-end tests, among them the address
# test, and the install check: ctest's label built-kelb):
#   release       Release, Unix Makefiles, g++
#   minsizerel    MinSizeRel, Ninja, clang++
#   distribution  None with a distribution's hardening flags and no -g
#   source        the source archive (`cpack --preset source`), unpacked and
#                 built outside git, no build type given; KELB_SOURCE_ARCHIVE
#                 names one made before (CI's, which the default build's
#                 archive test leaves), else it is made here
#   user          RelWithDebInfo as an ordinary user (tools/lib.sh), in a
#                 folder whose path holds a space
#   windows-clang kelb.exe built by clang and linked by lld
#                 (cmake/i686-w64-mingw32-clang.cmake), with the whole Windows
#                 suite under Wine, in Wine prefixes of its own
# The builds run side by side in a scratch folder that is removed at the end.
# Each installs its kelb with --strip too (the install check), which `file`
# must call stripped. Warnings are errors, as in every build CI makes. Needs
# root (for the user cell), ninja, clang++, file and GoogleTest, and the
# Windows tools with clang and lld (tools/install-windows-toolchain.sh). The cells
# share CMAKE_BUILD_PARALLEL_LEVEL jobs (every core when it is not set), one
# at least each: half for the windows-clang cell, which builds and runs the
# most, the rest among the other five. Outside a git clone the user cell builds a copy of the
# source archive instead of a clone. Names the cells that failed and ends
# with status 1 when one did; KELB_MATRIX_KEEP=1 keeps the scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/lib.sh
source=$PWD
for tool in ninja clang++ ld.lld i686-w64-mingw32-g++-posix wine file setpriv; do
  command -v "$tool" >/dev/null || { echo "build-matrix: $tool is needed and not installed" >&2; exit 1; }
done
[ "$(id -u)" = 0 ] || { echo "build-matrix: the user cell needs root, to build as the user $KELB_UNPRIVILEGED_USER" >&2; exit 1; }
work=$(mktemp -d /tmp/kelb-matrix.XXXXXX)
[ "${KELB_MATRIX_KEEP:-}" = 1 ] || trap 'rm -rf "$work"' EXIT
linuxCells=5
total=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
[[ $total =~ ^[1-9][0-9]*$ ]] || { echo "build-matrix: CMAKE_BUILD_PARALLEL_LEVEL is \"$total\", not a job count" >&2; exit 1; }
windowsJobs=$((total / 2))
[ "$windowsJobs" -ge 1 ] || windowsJobs=1
jobs=$(((total - windowsJobs) / linuxCells))
[ "$jobs" -ge 1 ] || jobs=1

# Debian's `dpkg-buildflags` with DEB_BUILD_MAINT_OPTIONS=hardening=+all (its
# CPPFLAGS appended to CXXFLAGS, as its tools do for CMake) without -g, and
# what Fedora and Ubuntu add.
distributionFlags="-O2 -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2"
distributionFlags+=" -fcf-protection -fstack-clash-protection"
distributionLinkerFlags="-Wl,-z,relro -Wl,-z,now"

# cell NAME SOURCE BUILD CONFIGURE-ARGUMENTS...: configures, builds what the
# tests need and runs them, all output to NAME.log, which ends with the
# cell's time. The environment comes from the caller.
cell() {
  local name=$1 from=$2 build=$3 started=$SECONDS status=0
  shift 3
  {
    cmake -S "$from" -B "$build" -DKELB_WERROR=ON "$@" &&
      cmake --build "$build" --parallel "$jobs" --target kelb_e2e_tests kelb_doc_kelb.1 kelb_doc_changelog &&
      ctest --test-dir "$build" --label-regex '^built-kelb$' --no-tests=error --output-on-failure --parallel "$jobs"
  } >"$work/$name.log" 2>&1 || status=$?
  echo "cell time: $((SECONDS - started)) s" >>"$work/$name.log"
  return $status
}

# windowsCell NAME BUILD LDFLAGS CONFIGURE-ARGUMENTS...: kelb.exe from this
# tree, configured with those LDFLAGS (the nested Linux builds keep their
# own), everything built and the whole suite run under Wine, with the Wine
# prefixes inside the build that its tests set, whose servers it stops at
# the end.
windowsCell() {
  local name=$1 build=$2 ldflags=$3 started=$SECONDS status=0
  shift 3
  {
    LDFLAGS=$ldflags cmake -S "$source" -B "$build" -DKELB_WERROR=ON -DCMAKE_CROSSCOMPILING_EMULATOR=wine "$@" &&
      cmake --build "$build" --parallel "$windowsJobs" &&
      ctest --test-dir "$build" --no-tests=error --output-on-failure --parallel "$windowsJobs"
  } >"$work/$name.log" 2>&1 || status=$?
  stopWineServer "$build/wineprefix"
  stopWineServer "$build/wineprefix-nobody" asUnprivileged
  echo "cell time: $((SECONDS - started)) s" >>"$work/$name.log"
  return $status
}

# The source archive, made from this tree (its tracked files, whatever else
# lies in it) unless one is given, and unpacked where no git repository lies
# above it.
# Its log is shown when it fails: the scratch folder goes at the exit.
archive=${KELB_SOURCE_ARCHIVE:-}
if [ -z "$archive" ]; then
  {
    cmake -S "$source" -B "$work/archive" -DBUILD_TESTING=OFF &&
      (cd "$work/archive" && cpack --config CPackSourceConfig.cmake -G TGZ)
  } >"$work/archive.log" 2>&1 || {
    echo "build-matrix: the source archive was not made:" >&2
    tail -40 "$work/archive.log" >&2
    exit 1
  }
  archive=$(echo "$work"/archive/kelb-*.tar.gz)
fi
[ -f "$archive" ] || { echo "build-matrix: no source archive at $archive" >&2; exit 1; }
mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
unpacked=$(echo "$work"/unpacked/kelb-*)

# The ordinary user's own clone, in a folder of theirs with a space in its path.
home="$work/an ordinary user"
mkdir -p "$home"
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$(realpath "$source")" ]; then
  git clone --quiet "$source" "$home/kelb"
else
  tar -xzf "$archive" -C "$home"
  mv "$home"/kelb-* "$home/kelb"
fi
touch "$work/user.log"
giveToUnprivileged "$home" "$work/user.log"
chmod 755 "$work"
export -f cell
export work jobs

started=$SECONDS
pids=()
names=(release minsizerel distribution source user windows-clang)
CXX=g++ cell release "$source" "$work/release" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release &
pids+=($!)
cell minsizerel "$source" "$work/minsizerel" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_ASM_COMPILER=clang &
pids+=($!)
CXX=g++ CXXFLAGS="$distributionFlags" LDFLAGS="$distributionLinkerFlags" \
  cell distribution "$source" "$work/distribution" -DCMAKE_BUILD_TYPE=None &
pids+=($!)
cell source "$unpacked" "$unpacked/build" &
pids+=($!)
asUnprivileged HOME="$home" bash -c 'cell "$@"' cell user "$home/kelb" "$home/kelb/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &
pids+=($!)
windowsCell windows-clang "$work/windows-clang" -fuse-ld=lld -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  --toolchain "$source/cmake/i686-w64-mingw32-clang.cmake" &
pids+=($!)

failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done
for name in "${names[@]}"; do
  echo "build-matrix: $name: $(grep -E 'tests passed|tests failed' "$work/$name.log" | tail -1)," \
    "$(sed -n 's/^cell time: //p' "$work/$name.log")"
done
echo "build-matrix: ${#names[@]} builds in $((SECONDS - started)) s"
if [ "${#failed[@]}" -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "build-matrix: FAILED $name:" >&2
    tail -40 "$work/$name.log" >&2
  done
  exit 1
fi
