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
git clone --quiet "$source" "$first"
git clone --quiet "$source" "$second"
version=$(sed -n 's/^project(kelb VERSION \([0-9.]*\) .*/\1/p' "$first/CMakeLists.txt")
deb=build-release/kelb_${version}_amd64.deb
zip=build-windows-release/kelb-${version}-win32.zip

build() { # clone log
  (cd "$1" && cmake --workflow --preset release && cmake --workflow --preset windows) >"$2" 2>&1 ||
    { tail -n 40 "$2" >&2; stop "the packages of $1 did not build (log above)"; }
}

# Unpacks a package, and the archives inside a .deb, with their times.
unpack() { # package folder
  mkdir -p "$2"
  (cd "$2" && cmake -E tar xf "$1")
  local inner
  for inner in "$2"/*.tar.*; do
    [ -e "$inner" ] || continue
    mkdir "${inner%.tar.*}"
    (cd "${inner%.tar.*}" && cmake -E tar xf "$inner")
  done
}

# Each member of a package (and of the archives in it) as listed, then each
# file's SHA-256: two packages that differ differ here in the member at fault.
members() { # package folder
  echo "$(basename "$1"):"
  cmake -E tar tvf "$1"
  local inner
  for inner in "$2"/*.tar.*; do
    [ -e "$inner" ] || continue
    echo "$(basename "$inner"):"
    cmake -E tar tvf "$inner"
  done
  (cd "$2" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

# The entries of a package, and of the archives inside it, whose time is not
# the one wanted.
wrongTimes() { # package folder time
  local name
  cmake -E tar tf "$1" | while IFS= read -r name; do
    [ "$(stat -c %Y "$2/$name")" = "$3" ] || echo "$(basename "$1"): $name"
  done
  local inner
  for inner in "$2"/*.tar.*; do
    [ -e "$inner" ] || continue
    cmake -E tar tf "$inner" | while IFS= read -r name; do
      [ "$(stat -c %Y "${inner%.tar.*}/$name")" = "$3" ] || echo "$(basename "$inner"): $name"
    done
  done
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

checkRound() { # label time
  local package name unpacked
  local round=$work/round-$2
  for package in "$deb" "$zip"; do
    name=$(basename "$package")
    unpack "$first/$package" "$round/first/$name"
    unpack "$second/$package" "$round/second/$name"
    if ! cmp -s "$first/$package" "$second/$package"; then
      fail "$1: $name differs between the two clones; its members, first clone < > second:"
      diff <(members "$first/$package" "$round/first/$name") \
           <(members "$second/$package" "$round/second/$name") >&2 &&
        echo "every member is the same; the package's own headers differ: $(cmp "$first/$package" "$second/$package")" >&2
    fi
    for unpacked in first second; do
      local clone=${!unpacked}
      local wrong
      wrong=$(wrongTimes "$clone/$package" "$round/$unpacked/$name" "$2")
      [ -z "$wrong" ] || fail "$1: in the $unpacked clone's $name, not at time $2: $wrong"
      local exe
      while IFS= read -r -d '' exe; do
        [ "$(peTime "$exe")" = "$2" ] || fail "$1: ${exe#"$work/"} has the PE time stamp $(peTime "$exe"), not $2"
      done < <(find "$round/$unpacked/$name" -name '*.exe' -print0)
      if allStrings "$round/$unpacked/$name" | grep -q -F "$work"; then
        fail "$1: the $unpacked clone's $name holds a build folder: $(allStrings "$round/$unpacked/$name" | grep -F "$work" | head -n 3)"
      fi
      local sums=$clone/$package.sha256
      if [ ! -f "$sums" ]; then
        fail "$1: no $(basename "$sums") beside the $unpacked clone's $name"
      elif [ "$(cut -d ' ' -f 3- "$sums")" != "$name" ]; then
        fail "$1: $(basename "$sums") names $(cut -d ' ' -f 3- "$sums"), not $name"
      else
        (cd "$(dirname "$sums")" && sha256sum --check --strict --quiet "$(basename "$sums")") ||
          fail "$1: sha256sum -c rejects the $unpacked clone's $(basename "$sums")"
      fi
    done
  done
}

unset SOURCE_DATE_EPOCH
commitTime=$(git -C "$first" log -1 --format=%ct)
build "$first" "$work/first-1.log"
sleep 2
(umask 002 && TZ=JST-9 build "$second" "$work/second-1.log")
checkRound "without SOURCE_DATE_EPOCH" "$commitTime"
echo "$(sha256sum "$first/$deb" "$first/$zip" | sed "s|$first/[^ ]*/||")"

fixedTime=1700000001
export SOURCE_DATE_EPOCH=$fixedTime
build "$first" "$work/first-2.log"
(umask 002 && TZ=JST-9 build "$second" "$work/second-2.log")
checkRound "SOURCE_DATE_EPOCH=$fixedTime" "$fixedTime"
echo "$(sha256sum "$first/$deb" "$first/$zip" | sed "s|$first/[^ ]*/||")"

[ "$failures" = 0 ] || stop "$failures failures"
echo "rebuild test passed: kelb_${version}_amd64.deb and kelb-${version}-win32.zip, byte for byte from two clones"
