#!/bin/sh
# wine-prefix.sh start|stop PREFIX. Start creates the prefix and keeps one Wine server up until
# stop, so that tests running side by side never meet a server that is starting or ending; stop
# returns once that server and every Wine process on it have ended.
set -e
here=$(dirname "$0")
WINEPREFIX=$2
export WINEPREFIX
case $1 in
start)
  mkdir -p "$WINEPREFIX"
  # A new prefix is made on a server of its own first, which is gone when wine-run.sh returns
  # (a server started before the prefix exists sets it up badly); any other server of the
  # prefix is waited out. The lasting server and Wine's services, which outlive wineboot, write
  # to a log, so that nothing waits on the caller's output until they end.
  log=$WINEPREFIX/fixture.log
  if ! { { [ -e "$WINEPREFIX/.update-timestamp" ] ||
    "$here/wine-run.sh" "$WINEPREFIX" cmd /c exit; } && wineserver -w && wineserver -p &&
    "$here/wine-run.sh" "$WINEPREFIX" wineboot --init; } </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi ;;
stop)
  wineserver -k || true
  wineserver -w ;;
*)
  echo "usage: wine-prefix.sh start|stop PREFIX" >&2
  exit 2 ;;
esac
