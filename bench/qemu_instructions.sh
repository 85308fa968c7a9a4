#!/usr/bin/env bash
# The speed of kelb for arm64, as executed guest instructions under
# qemu-user: a wall time under emulation says nothing of the processor. qemu
# runs each program with -singlestep -d exec,nochain, which logs one line per
# executed instruction, with the function it lies in.
#
# Counted on one input, 1000 items with values 0 to 40 and a limit of 8000
# (the 16-bit pass), for kelb built for arm64 (its NEON kernels, which it
# chooses there) and for the scalar port built for arm64 (the C library's
# reads and the plain pass), both linked statically: the whole run, and of it
# the item pass (kelb's applyItems with its kernels and the value check; the
# port's applyItemReference). Ends with status 1 when kelb's whole run takes
# more than 0.3 of the port's instructions.
#
# Needs g++-aarch64-linux-gnu and qemu-user-static; no binfmt_misc
# registration (qemu starts each program itself).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KELB_QEMU_BENCH_BUILD:-build-bench-aarch64}
qemu=qemu-aarch64-static

cmake -S . -B "$build" --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELB_BUILD_BENCHMARKS=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target kelb scalar_port >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN { srand(20261222); printf "1000 8000\r\n"; for (i = 0; i < 1000; ++i) printf "%d\r\n", int(rand() * 41) }' \
  >"$work/kelb.in"

# count PROGRAM PATTERN: "whole in-pattern", the instructions of one run and
# those in functions whose name matches the pattern; kelb.out must be the
# same for every program.
count() {
  (cd "$work" && rm -f kelb.out && env -i "$qemu" -singlestep -d exec,nochain "$1" 2>&1 >/dev/null) |
    awk -v pattern="$2" '$1 == "Trace" { ++whole; if ($NF ~ pattern) ++inPattern } END { print whole, inPattern + 0 }'
  cat "$work/kelb.out" >>"$work/answers"
}

read -r kelbWhole kelbPass < <(count "$(realpath "$build/src/kelb")" 'applyItem|fitsNarrowPass')
read -r portWhole portPass < <(count "$(realpath "$build/bench/scalar_port")" 'applyItemReference')
[ "$(sort -u "$work/answers" | wc -l)" -le 2 ] || { echo "kelb and the scalar port disagree:" >&2; cat "$work/answers" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
echo "== arm64 under qemu-user: executed instructions, 1000 items (0 to 40), limit 8000"
printf '%-40s %12s %12s\n' "" "whole run" "item pass"
printf '%-40s %12d %12d\n' "kelb (NEON kernels)" "$kelbWhole" "$kelbPass"
printf '%-40s %12d %12d\n' "scalar port (plain pass)" "$portWhole" "$portPass"
printf '%-40s %12s %12s\n' "kelb / scalar port" "$(ratio "$kelbWhole" "$portWhole")" "$(ratio "$kelbPass" "$portPass")"
target=0.3
if awk -v r="$(ratio "$kelbWhole" "$portWhole")" -v t="$target" 'BEGIN { exit !(r > t) }'; then
  echo "MISSED: kelb's whole run takes more than $target of the scalar port's instructions" >&2
  exit 1
fi
echo "met: kelb's whole run takes at most $target of the scalar port's instructions"
