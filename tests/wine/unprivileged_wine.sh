#!/bin/sh
# start | stop: the Wine prefix and server of the user nobody, for the test
# that needs a user whom the read-only attribute stops (Wine maps it to the
# Unix write bits, which root ignores). Does nothing unless run as root with
# KELB_UNPRIVILEGED_WINEPREFIX set (the Windows build sets it for its tests, inside
# the build tree); without it the read-only test skips.
set -eu
. "$(dirname "$0")/../../tools/lib.sh"
prefix=${KELB_UNPRIVILEGED_WINEPREFIX:-}
[ -n "$prefix" ] && [ "$(id -u)" = 0 ] || exit 0
asNobody() {
  asUnprivileged HOME="$prefix" WINEPREFIX="$prefix" "$@"
}
case "$1" in
  start)
    # The prefix lives in the build tree, which nobody must be able to pass
    # through (a tree under /root, say, is closed to others); the read-only
    # test skips, saying why, where no prefix of nobody's is there.
    (umask 022 && mkdir -p "$prefix")
    giveToUnprivileged "$prefix"
    if ! asNobody test -w "$prefix"; then
      rmdir "$prefix" 2>/dev/null || chown root: "$prefix"
      echo "the user $KELB_UNPRIVILEGED_USER cannot reach $prefix: the read-only test will skip" >&2
      exit 0
    fi
    # The server lives on: it must not hold the test's output open.
    stopWineServer "$prefix" asNobody
    asNobody wineserver -p </dev/null >/dev/null 2>&1
    asNobody wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    stopWineServer "$prefix" asNobody
    ;;
esac
