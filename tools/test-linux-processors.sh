#!/usr/bin/env bash
# Cross-builds kelb for each Linux processor of the list below with Debian's
# cross compiler, and runs its suite under qemu-user: the configure, build
# and test presets linux-<processor>, whose toolchain file is
# cmake/<gnu-triple>.cmake. With processor names as arguments, only those.
#
# What is missing (the cross compilers, qemu-user-static, GoogleTest's
# sources) is installed from Debian first, as root. For the run, qemu is
# registered with binfmt_misc for each processor that has no entry yet, so
# that the programs the tests start (kelb, the probes) run under qemu too:
# binfmt_misc is mounted when it is not, and at the end what this run added
# is removed again, unless another run of this script still uses it.
set -euo pipefail
cd "$(dirname "$0")/.."
# One entry a processor: its name as CMake and qemu know it, and its GNU triple.
processors=(aarch64:aarch64-linux-gnu ppc64le:powerpc64le-linux-gnu s390x:s390x-linux-gnu riscv64:riscv64-linux-gnu)

selected=()
for entry in "${processors[@]}"; do
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "${entry%%:*}"; then selected+=("$entry"); fi
done
[ ${#selected[@]} -gt 0 ] || { echo "test-linux-processors.sh: no processor of the list is named: $*" >&2; exit 2; }

installed() { dpkg-query -W -f '${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for package in qemu-user-static googletest; do installed "$package" || missing+=("$package"); done
for entry in "${selected[@]}"; do installed "g++-${entry#*:}" || missing+=("g++-${entry#*:}"); done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

binfmt=/proc/sys/fs/binfmt_misc
mounted=no
added=()
# Every run holds the lock shared; the last one to end takes it alone and
# removes what it added.
exec {lock}>/tmp/kelb-binfmt.lock
flock -s "$lock"
unregister() {
  if ! flock -n -x "$lock"; then
    echo "test-linux-processors.sh: another run uses binfmt_misc; leaving ${added[*]:-nothing} registered"
    return
  fi
  local name
  for name in "${added[@]}"; do echo -1 >"$binfmt/$name"; done
  if [ "$mounted" = yes ]; then umount "$binfmt"; fi
}
trap unregister EXIT
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
  mounted=yes
fi
for entry in "${selected[@]}"; do
  name=qemu-${entry%%:*}
  if [ ! -e "$binfmt/$name" ]; then
    cat "/usr/lib/binfmt.d/$name.conf" >"$binfmt/register"
    added+=("$name")
  fi
done

for entry in "${selected[@]}"; do
  preset=linux-${entry%%:*}
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
