#!/bin/sh
# wine-prefix.sh start|stop PREFIX. Start creates the prefix and keeps one Wine server up until
# stop, so that tests running side by side never meet a server that is starting or exiting.
set -e
here=$(dirname "$0")
WINEPREFIX=$2
export WINEPREFIX
case $1 in
start)
  mkdir -p "$WINEPREFIX"
  # A server left from listing the test cases may still be ending; the persistent one follows it.
  wineserver -w </dev/null >/dev/null 2>&1
  wineserver -p </dev/null >/dev/null 2>&1
  # Wine's services outlive wineboot; their output goes to a log so no test waits on it.
  if ! "$here/wine-run.sh" "$WINEPREFIX" wineboot --init </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
  fi ;;
stop)
  wineserver -k || true ;;
*)
  echo "usage: wine-prefix.sh start|stop PREFIX" >&2
  exit 2 ;;
esac
