#!/usr/bin/env bash
# Checks the .deb that `cmake --workflow --preset release` makes, as a user
# meets it: lintian finds no error or warning, `apt-get install` takes it,
# kelb runs from PATH on the shipped example, man finds the page, whose
# addresses are those of the installed kelb and whose REPORTING DEFECTS names
# the package's Maintainer (or, for a build that names no contact, no
# address at all), and `apt-get purge` takes everything away again.
# Needs root and lintian. The package is purged on every exit, so a second
# run starts from the same state (a kelb package installed by other means is
# purged too). KELB_RELEASE_BUILD names another release build
# (build-linux-aarch64-release for kelb_<version>_arm64.deb); a package for
# another processor than this machine's is checked by lintian alone.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${KELB_RELEASE_BUILD:-build-release}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(realpath "$build/kelb_${version}_"*.deb)
arch=$(dpkg-deb --field "$deb" Architecture)
example=$(realpath examples/kelb.in)

fail() { echo "FAIL: $*" >&2; exit 1; }
# Another apt or dpkg on the machine may hold the lock for a while: wait for
# it rather than fail at once.
aptGet() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }
removePackage() {
  if dpkg-query -W -f='${Status}' kelb 2>/dev/null | grep -q installed; then
    aptGet purge -y kelb >/dev/null
  fi
}

lintian --fail-on error,warning "$deb"
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  echo "deb install test: $(basename "$deb") is lintian-clean; it installs on an $arch machine only"
  exit 0
fi

removePackage
work=$(mktemp -d)
trap 'removePackage; rm -rf "$work"' EXIT
aptGet install -y "$deb" >/dev/null
hash -r
[ "$(command -v kelb)" = /usr/bin/kelb ] || fail "kelb from PATH is $(command -v kelb), not /usr/bin/kelb"

cp "$example" "$work/kelb.in"
out=$(cd "$work" && kelb) || fail "kelb ended with status $?"
[ -z "$out" ] || fail "kelb wrote to standard output: $out"
printf '2\r\n3\r\n' | cmp - "$work/kelb.out" || fail "kelb.out is not 2 CR LF 3 CR LF"

page=$(man -w kelb)
[ "$page" = /usr/share/man/man1/kelb.1.gz ] || fail "man -w kelb gives $page"
# The page lists the addresses of the binary it ships with: a run without
# kelb.in fails at the check of opening it, and line 4 is the driver's
# return address.
listed() { zcat "$page" | sed -n "/^\.\\\\\" check $1\$/{n;n;s/^\.B 0x//p}"; }
mkdir "$work/empty"
report=$(cd "$work/empty" && kelb | tr -d '\r') && fail "kelb without kelb.in ended with status 0"
[ "$(echo "$report" | sed -n '1s/^An unhandled exception occurred at 0x\([0-9A-F]*\) :$/\1/p')" = "$(listed open-input)" ] ||
  fail "the page lists $(listed open-input) for opening kelb.in, the run reports: $report"
[ "$(echo "$report" | sed -n '4s/^  0x//p')" = "$(listed frame)" ] || fail "the page lists $(listed frame) for line 4: $report"
warnings=$(man --warnings kelb 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man kelb warns: $warnings"
# Where a defect goes is one setting: the package's Maintainer is the
# copyright file's Upstream-Contact and the address the manual names. A build
# that names no contact (its Maintainer is the placeholder Debian requires)
# shows no address in either, and sends defects to whoever supplied it.
maintainer=$(dpkg-query -W -f='${Maintainer}' kelb)
defects=$(MANWIDTH=200 man kelb 2>/dev/null | sed -n '/^REPORTING DEFECTS/,/^SEE ALSO/p')
if [ -s "$build/doc/package_contact.txt" ] && [ -n "$(tr -d '\n' <"$build/doc/package_contact.txt")" ]; then
  grep -qxF "Upstream-Contact: $maintainer" /usr/share/doc/kelb/copyright ||
    fail "the copyright file's Upstream-Contact is not the Maintainer, $maintainer"
  grep -qF "$maintainer" <<<"$defects" || fail "the manual's REPORTING DEFECTS does not name the Maintainer, $maintainer"
else
  address='[A-Za-z0-9._-]+@[A-Za-z0-9-]+\.[A-Za-z0-9.-]+'
  ! grep -qE "$address" /usr/share/doc/kelb/copyright || fail "the copyright file of a build without a contact names one"
  ! grep -qE "$address" <<<"$defects" || fail "the manual of a build without a contact names one: $defects"
  tr -s ' \n' '  ' <<<"$defects" | grep -qF 'whoever supplied this build of kelb' ||
    fail "the manual of a build without a contact does not send defects to whoever supplied it: $defects"
fi

removePackage
[ ! -e /usr/bin/kelb ] && [ ! -e "$page" ] && [ ! -e /usr/share/doc/kelb ] || fail "files left after apt-get purge kelb"
echo "deb install test passed: $(basename "$deb")"
