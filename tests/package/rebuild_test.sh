#!/usr/bin/env bash
# Checks that a release rebuilds to the same bytes: the committed HEAD is
# cloned into two folders of different depth, and each clone builds the .deb
# and kelb.exe's zip (`cmake --workflow --preset release` and `--preset
# windows`), the second one later, under another umask and time zone. The
# packages must be equal byte for byte, first without SOURCE_DATE_EPOCH (every
# time in them is the commit's) and then with it set (every time is its
# value); neither clone's folder may appear in them, and each .sha256 must
# pass `sha256sum -c`. On a difference the members of both packages are
# compared, to name the one that differs.
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD
work=$(realpath "$(mktemp -d)")
# Should a build step run Wine, it gets a prefix of its own here.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
cleanUp() {
  if command -v wineserver >/dev/null && [ -d "$WINEPREFIX" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanUp EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
stop() { echo "FAIL: $*" >&2; exit 1; }

first=$work/first/kelb
second=$work/second/folder/deeper/kelb-clone

build() { # clone log
  (cd "$1" && cmake --workflow --preset release && cmake --workflow --preset windows) >"$2" 2>&1 ||
    { tail -n 40 "$2" >&2; stop "the packages of $1 did not build (log above)"; }
}

# Unpacks a package into folder/<its name>/ and each archive in it (the tar
# files of a .deb) into folder/<that name>/, keeping the entries' times, and
# lists them in folder.archives, one "archive<TAB>folder" a line.
unpack() { # package folder
  local inner
  unpackArchive "$1" "$2"
  for inner in "$2/$(basename "$1")"/*.tar.*; do
    if [ -e "$inner" ]; then unpackArchive "$inner" "$2"; fi
  done
}
unpackArchive() { # archive folder
  local into
  into=$2/$(basename "$1")
  mkdir -p "$into"
  (cd "$into" && cmake -E tar xf "$1")
  printf '%s\t%s\n' "$1" "$into" >>"$2.archives"
}

# Each member of each archive as listed, with its mode, owner, size and time,
# and each file's SHA-256: two packages that differ differ here in the member
# at fault.
members() { # folder
  local archive folder
  while IFS=$'\t' read -r archive folder; do
    echo "$(basename "$archive"):"
    cmake -E tar tvf "$archive"
    (cd "$folder" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
  done <"$1.archives"
}

# The entries of the archives whose time is not the one wanted.
wrongTimes() { # folder time
  local archive folder name
  while IFS=$'\t' read -r archive folder; do
    while IFS= read -r name; do
      [ "$(stat -c %Y "$folder/$name")" = "$2" ] || echo "$(basename "$archive"): $name"
    done < <(cmake -E tar tf "$archive")
  done <"$1.archives"
}

# The TimeDateStamp of a PE image: four bytes at 8 past the "PE\0\0" whose
# offset is at 0x3c.
peTime() {
  local header
  header=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -tu4 -j $((header + 8)) -N 4 "$1" | tr -d ' '
}

# Text of every file in a folder, compressed ones uncompressed.
allStrings() {
  find "$1" -type f -print0 | while IFS= read -r -d '' file; do
    case $file in
      *.gz) gzip -dc "$file" | strings -a ;;
      *) strings -a "$file" ;;
    esac
  done
}

# What must hold of one clone's package, unpacked in folder: every time is
# the one wanted, no clone's folder is in it, and its .sha256 passes.
checkPackage() { # label clone package folder time
  local name wrong exe found sums
  name=$(basename "$3")
  wrong=$(wrongTimes "$4" "$5")
  [ -z "$wrong" ] || fail "$1: in $2/$3, not at time $5: $wrong"
  while IFS= read -r -d '' exe; do
    [ "$(peTime "$exe")" = "$5" ] || fail "$1: ${exe#"$4/"} in $2/$3 has the PE time stamp $(peTime "$exe"), not $5"
  done < <(find "$4" -name '*.exe' -print0)
  found=$(allStrings "$4" | grep -F "$work" | head -n 3 || true)
  [ -z "$found" ] || fail "$1: $2/$3 holds a build folder: $found"
  sums=$2/$3.sha256
  if [ ! -f "$sums" ]; then
    fail "$1: no $name.sha256 beside $2/$3"
  elif [ "$(cut -d ' ' -f 3- "$sums")" != "$name" ]; then
    fail "$1: $sums names $(cut -d ' ' -f 3- "$sums"), not $name"
  else
    (cd "$(dirname "$sums")" && sha256sum --check --strict --quiet "$name.sha256") ||
      fail "$1: sha256sum -c rejects $sums"
  fi
}

# The hashes of the first clone's packages, as their .sha256 files give them.
hashes() { # label
  local package
  for package in "$deb" "$zip"; do
    echo "$1: $(cut -d ' ' -f 1 "$first/$package.sha256")  $(basename "$package")"
  done
}

checkRound() { # label time
  local package name round=$work/round-$2
  for package in "$deb" "$zip"; do
    name=$(basename "$package")
    unpack "$first/$package" "$round/first/$name"
    unpack "$second/$package" "$round/second/$name"
    if ! cmp -s "$first/$package" "$second/$package"; then
      fail "$1: $name differs between the two clones; its members, first clone < > second:"
      diff <(members "$round/first/$name") <(members "$round/second/$name") >&2 &&
        echo "every member is the same; the package's own headers differ: $(cmp "$first/$package" "$second/$package")" >&2
    fi
    checkPackage "$1" "$first" "$package" "$round/first/$name" "$2"
    checkPackage "$1" "$second" "$package" "$round/second/$name" "$2"
  done
}

unset SOURCE_DATE_EPOCH
git clone --quiet "$source" "$first"
commitTime=$(git -C "$first" log -1 --format=%ct)
build "$first" "$work/first-1.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$first/build-release/CMakeCache.txt")
deb=build-release/kelb_${version}_amd64.deb
zip=build-windows-release/kelb-${version}-win32.zip
# Later, into a deeper folder, under a umask and a time zone of its own.
sleep 2
git clone --quiet "$source" "$second"
(umask 002 && TZ=JST-9 build "$second" "$work/second-1.log")
checkRound "without SOURCE_DATE_EPOCH" "$commitTime"
hashes "without SOURCE_DATE_EPOCH"

fixedTime=1700000001
export SOURCE_DATE_EPOCH=$fixedTime
build "$first" "$work/first-2.log"
(umask 002 && TZ=JST-9 build "$second" "$work/second-2.log")
checkRound "SOURCE_DATE_EPOCH=$fixedTime" "$fixedTime"
hashes "SOURCE_DATE_EPOCH=$fixedTime"

[ "$failures" = 0 ] || stop "$failures failures"
echo "rebuild test passed: kelb_${version}_amd64.deb and kelb-${version}-win32.zip, byte for byte from two clones"
