#!/usr/bin/env bash
# Installs what kelb.exe's build, tests and zip need, from Debian's own
# packages: the mingw-w64 cross compiler (with its windres), Wine with its
# 32-bit part, GoogleTest's sources and groff, and clang with lld for the
# build of kelb.exe by clang. Only the missing packages are installed, so a
# second run changes nothing. Run it as root (or with sudo).
set -euo pipefail
packages=(g++-mingw-w64-i686 wine wine32:i386 googletest groff-base clang lld)

installed() { dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-windows-toolchain.sh: ${packages[*]} already installed"
  exit 0
fi

if [ "$(id -u)" != 0 ]; then
  echo "install-windows-toolchain.sh: ${missing[*]} missing; run it as root (or with sudo)" >&2
  exit 1
fi
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
