#!/usr/bin/env bash
# Checks that a release rebuilds to the same bytes: the tree is cloned into
# two folders of different depth, and each clone builds the .deb, the arm64
# .deb and kelb.exe's zip (`cmake --workflow --preset release` and
# `--preset linux-aarch64-release`, and the zip as `--preset windows`
# makes it, without its test kit), the second
# one later, under umask 077 (every folder it makes is 0700) and another
# time zone. The packages must be equal byte for byte, first without
# SOURCE_DATE_EPOCH (every time in them is the commit's) and then with it set
# (every time is its value); neither clone's folder may appear in them, each
# .sha256 must pass `sha256sum -c`, the members of the .deb's ar archive
# have the mode 100644, and the zip's owner ids are 0. On a difference the
# members of both packages are compared, to name the one that differs. Then
# each clone builds both packages again out of its tree, in build folders of
# different names outside it, and those must be the same bytes too. The
# first clone's source archive, unpacked, builds the same .deb without
# SOURCE_DATE_EPOCH as well, and its kelb names the clone's commit.
#
# The clones hold the committed HEAD; when the working tree differs from it,
# the working tree is what is built, committed in the first clone on top of
# HEAD (the test says so).
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/lib.sh
source=$PWD
# It builds clones of a commit: a tree without git has none.
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] ||
  { echo "rebuild test: $source is not a git clone; the test builds clones of its commit" >&2; exit 1; }
work=$(realpath "$(mktemp -d)")
# Should a build step run Wine, it gets a prefix of its own here.
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
cleanUp() {
  stopWineServer "$WINEPREFIX"
  rm -rf "$work"
}
trap cleanUp EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
stop() { echo "FAIL: $*" >&2; exit 1; }

first=$work/first/kelb
second=$work/second/folder/deeper/kelb-clone

# The zip as the windows workflow makes it, without the test kit beside it,
# which is no release to rebuild byte for byte and would take most of the
# time here.
build() { # clone log
  (cd "$1" && cmake --workflow --preset release && cmake --workflow --preset linux-aarch64-release &&
    cmake --preset windows-release &&
    cmake --build build-windows-release && cpack --preset windows) >"$2" 2>&1 ||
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

# The name and mode of each member of an ar archive (a .deb): the archive's
# 8-byte magic, then per member a 60-byte header (name at 0, mode at 40, size
# at 48) and its bytes, padded to an even length.
arModes() { # archive
  local size offset=8 length
  size=$(stat -c %s "$1")
  while [ "$offset" -lt "$size" ]; do
    length=$(dd if="$1" bs=1 skip=$((offset + 48)) count=10 status=none | tr -d ' ')
    echo "$(dd if="$1" bs=1 skip="$offset" count=16 status=none | tr -d ' ')" \
      "$(dd if="$1" bs=1 skip=$((offset + 40)) count=8 status=none | tr -d ' ')"
    offset=$((offset + 60 + length + length % 2))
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

# What must hold of one clone's package, unpacked in folder: every time is
# the one wanted, no clone's folder is in it, its .sha256 passes, the
# members of a .deb have the mode the reproducible build gives them, and the
# zip names no builder's user or group.
checkPackage() { # label clone package folder time
  local name wrong exe found sums modes
  name=$(basename "$3")
  if [[ $name == *.deb ]]; then
    modes=$(arModes "$2/$3")
    [ "$(wc -l <<<"$modes")" -ge 3 ] || fail "$1: $2/$3 has no three ar members: $modes"
    wrong=$(awk '$2 != "100644"' <<<"$modes")
    [ -z "$wrong" ] || fail "$1: members of $2/$3 not of mode 100644: $wrong"
  elif ! found=$(cmake -DKELB_CHECK_ZIP="$2/$3" -P "$source/cmake/ReproducibleCPack.cmake" 2>&1); then
    fail "$1: $2/$3 names its builder's user or group: $(tr -s ' \n' ' ' <<<"$found")"
  fi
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
hashes() { # label first-folder package...
  local label=$1 root=$2 package
  shift 2
  for package in "$@"; do
    echo "$label: $(cut -d ' ' -f 1 "$root/$package.sha256")  $(basename "$package")"
  done
}

# Compares and checks the packages of one round: each package is given as
# its path in the first folder and its path in the second.
rounds=0
checkRound() { # label time first-folder second-folder first-package second-package...
  local label=$1 time=$2 one=$3 other=$4 name round
  shift 4
  rounds=$((rounds + 1))
  while [ $# -ge 2 ]; do
    name=$(basename "$1")
    round=$work/round-$rounds-$(basename "$(dirname "$one/$1")")
    unpack "$one/$1" "$round/first/$name"
    unpack "$other/$2" "$round/second/$name"
    if ! cmp -s "$one/$1" "$other/$2"; then
      fail "$label: $name differs between the two builds; its members, first < > second:"
      diff <(members "$round/first/$name") <(members "$round/second/$name") >&2 &&
        echo "every member is the same; the package's own headers differ: $(cmp "$one/$1" "$other/$2")" >&2
    fi
    checkPackage "$label" "$one" "$1" "$round/first/$name" "$time"
    checkPackage "$label" "$other" "$2" "$round/second/$name" "$time"
    shift 2
  done
}

# Both packages again, built out of the clone's tree in a folder named by the
# caller (the presets' build folders all lie inside the tree).
buildOutside() { # clone folder log
  (cmake -S "$1" -B "$2/deb-$(basename "$2")" --preset release &&
    cmake --build "$2/deb-$(basename "$2")" &&
    (cd "$2/deb-$(basename "$2")" && cpack -G DEB) &&
    cmake -S "$1" -B "$2/arm64-deb-$(basename "$2")" --preset linux-aarch64-release &&
    cmake --build "$2/arm64-deb-$(basename "$2")" &&
    (cd "$2/arm64-deb-$(basename "$2")" && cpack -G DEB) &&
    cmake -S "$1" -B "$2/zip-$(basename "$2")" --preset windows-release &&
    cmake --build "$2/zip-$(basename "$2")" &&
    (cd "$2/zip-$(basename "$2")" && cpack -G ZIP)) >"$3" 2>&1 ||
    { tail -n 40 "$3" >&2; stop "the packages of $1 did not build in $2 (log above)"; }
}

unset SOURCE_DATE_EPOCH
git clone --quiet "$source" "$first"
if [ -n "$(git -C "$source" status --porcelain)" ]; then
  echo "The working tree differs from HEAD $(git -C "$source" rev-parse --short HEAD); testing the working tree:" >&2
  git -C "$source" status --short >&2
  git -C "$source" diff --binary HEAD >"$work/tree.diff"
  if [ -s "$work/tree.diff" ]; then git -C "$first" apply --index --whitespace=nowarn "$work/tree.diff"; fi
  (cd "$source" && git ls-files -z --others --exclude-standard | xargs -0 -r cp --parents -t "$first")
  git -C "$first" add --all
  git -C "$first" -c user.name="rebuild test" -c user.email=rebuild-test@invalid commit --quiet --no-verify \
    -m "The working tree on top of $(git -C "$source" rev-parse --short HEAD)"
fi
commitTime=$(git -C "$first" log -1 --format=%ct)
build "$first" "$work/first-1.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$first/build-release/CMakeCache.txt")
deb=build-release/kelb_${version}_amd64.deb
armDeb=build-linux-aarch64-release/kelb_${version}_arm64.deb
zip=build-windows-release/kelb-${version}-win32.zip
# Later, into a deeper folder, under a umask and a time zone of its own.
sleep 2
git clone --quiet "$first" "$second"
(umask 077 && TZ=JST-9 build "$second" "$work/second-1.log")
checkRound "without SOURCE_DATE_EPOCH" "$commitTime" "$first" "$second" "$deb" "$deb" "$armDeb" "$armDeb" "$zip" "$zip"
hashes "without SOURCE_DATE_EPOCH" "$first" "$deb" "$armDeb" "$zip"

# The first clone's source archive, unpacked where no clone lies above it,
# builds the same .deb, its COMMIT file giving it the commit's time, and its
# kelb names the clone's commit.
(cd "$first" && cpack --preset source) >"$work/archive.log" 2>&1 ||
  { tail -n 40 "$work/archive.log" >&2; stop "the source archive of $first was not made (log above)"; }
mkdir "$work/archive"
tar -xzf "$first/build-release/kelb-$version.tar.gz" -C "$work/archive"
unpacked=$work/archive/kelb-$version
(cd "$unpacked" && cmake --workflow --preset release) >"$work/archive-build.log" 2>&1 ||
  { tail -n 40 "$work/archive-build.log" >&2; stop "the .deb of the source archive did not build (log above)"; }
checkRound "from the source archive, without SOURCE_DATE_EPOCH" "$commitTime" "$first" "$unpacked" "$deb" "$deb"
line=$(grep -aoE 'kelb [^ ]+, commit [0-9a-z-]+' "$unpacked/build-release/src/kelb" || true)
[ "$line" = "kelb $version, commit $(git -C "$first" rev-parse HEAD)" ] ||
  fail "kelb built from the source archive of $(git -C "$first" rev-parse HEAD) says \"$line\""

fixedTime=1700000001
export SOURCE_DATE_EPOCH=$fixedTime
build "$first" "$work/first-2.log"
(umask 077 && TZ=JST-9 build "$second" "$work/second-2.log")
checkRound "SOURCE_DATE_EPOCH=$fixedTime" "$fixedTime" "$first" "$second" "$deb" "$deb" "$armDeb" "$armDeb" "$zip" "$zip"
hashes "SOURCE_DATE_EPOCH=$fixedTime" "$first" "$deb" "$armDeb" "$zip"

# Out of the tree, in build folders of other names and depths.
outsideFirst=$work/outside/kelb-out
outsideSecond=$work/elsewhere/deeper/other-build
buildOutside "$first" "$outsideFirst" "$work/first-outside.log"
(umask 077 && TZ=JST-9 buildOutside "$second" "$outsideSecond" "$work/second-outside.log")
debName=$(basename "$deb")
armDebName=$(basename "$armDeb")
zipName=$(basename "$zip")
checkRound "out of the tree, SOURCE_DATE_EPOCH=$fixedTime" "$fixedTime" "$outsideFirst" "$outsideSecond" \
  "deb-kelb-out/$debName" "deb-other-build/$debName" "arm64-deb-kelb-out/$armDebName" \
  "arm64-deb-other-build/$armDebName" "zip-kelb-out/$zipName" "zip-other-build/$zipName"

[ "$failures" = 0 ] || stop "$failures failures"
echo "rebuild test passed: kelb_${version}_amd64.deb, kelb_${version}_arm64.deb and kelb-${version}-win32.zip," \
  "byte for byte from two clones, in and out of their trees"
