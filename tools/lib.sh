# Shell functions that the tree's scripts share; sourced (`. tools/lib.sh`)
# by bash and sh scripts alike, never run.

# The user whom scripts run as when root will not do: root writes over
# read-only files and owns every folder, and users do neither.
KELB_UNPRIVILEGED_USER=nobody

# asUnprivileged [NAME=VALUE...] COMMAND...: runs the command as that user,
# in that user's own group and no other, with the variables given set.
asUnprivileged() {
  setpriv --reuid="$KELB_UNPRIVILEGED_USER" --regid="$(id -g "$KELB_UNPRIVILEGED_USER")" --clear-groups \
    env "$@"
}

# giveToUnprivileged PATH...: makes that user the owner of each path and all
# below it, with the user's own group.
giveToUnprivileged() {
  chown -R "$KELB_UNPRIVILEGED_USER": "$@"
}

# stopWineServer PREFIX [RUNNER...]: ends the Wine server of that prefix and
# every program under it, and waits until it has gone, so that the prefix
# may be removed; nothing when there is no such prefix or no Wine. RUNNER is
# the command that runs it as the server's owner (asUnprivileged for that
# user's server).
stopWineServer() {
  stopWinePrefix=$1
  shift
  [ -d "$stopWinePrefix" ] && command -v wineserver >/dev/null 2>&1 || return 0
  "$@" env WINEPREFIX="$stopWinePrefix" wineserver -k 2>/dev/null || true
  "$@" env WINEPREFIX="$stopWinePrefix" wineserver -w 2>/dev/null || true
}
