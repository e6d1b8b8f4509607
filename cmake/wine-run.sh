#!/bin/sh
# Runs a Windows program under Wine: wine-run.sh PREFIX PROGRAM [ARG...]. Exits with the
# program's status and leaves its standard streams to it; Wine's errors show, its debug output
# and the news of a new prefix do not. A call that finds no Wine server for the prefix starts
# one and returns only after every Wine process on it has ended; one kept up by a caller stays.
set -e
WINEPREFIX=$1
shift
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# Wine reads the arguments in the locale's character set: UTF-8 unless the caller chose one.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  LANG=C.UTF-8
  export LANG
fi
mkdir -p "$WINEPREFIX"

# Calls start one at a time (the start lock), then run side by side, each holding the prefix's
# lock shared; the call that started the server takes that lock alone to wait for the server's
# end, so that no call meets a server that is ending. Wine's processes get no copy of either.
exec 8>>"$WINEPREFIX/.wine-run.lock" 9>>"$WINEPREFIX/.wine-run-start.lock"
flock -x 9
flock -s 8
# Runs wineboot with ARGs, its output in the prefix's log and shown but for the news of a new
# prefix; on failure, shows the log, stops the server and exits.
boot() {
  log=$WINEPREFIX/wineboot.log
  if ! wine "$@" </dev/null >"$log" 2>&1 8>&- 9>&-; then
    cat "$log" >&2
    wineserver -k 8>&- 9>&- || true
    exit 1
  fi
  grep -v '^wine: configuration in .* has been updated\.$' "$log" >&2 || true
}
# The server and its services start with wineboot before the first program, so that programs
# started side by side do not race to start them, and the server has had a client, without
# which it would never end. A new prefix has no server yet: creating it starts the one this
# call owns. Status 2 of wineserver: one runs already, and another call or caller owns it.
own_server=yes
if [ ! -e "$WINEPREFIX/.update-timestamp" ]; then
  boot wineboot --init
elif wineserver 8>&- 9>&-; then
  boot wineboot
else
  status=$?
  [ $status -eq 2 ] || exit $status
  own_server=no
fi
exec 9>&-

status=0
wine "$@" 8>&- || status=$?
if [ $own_server = yes ]; then
  flock -x 8
  wineserver -w 8>&-
fi
exit $status
