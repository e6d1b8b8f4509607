#!/bin/sh
# wine_run_leaves_nothing.sh WINE-RUN PREFIX URLHOST: runs urlhost through the Wine wrapper on a
# new prefix and fails unless its bytes and exit status are exactly the program's, Wine says
# nothing, and no Wine process of the prefix runs once the wrapper has returned.
set -eu
wine_run=$1
prefix=$2
urlhost=$3
rm -rf "$prefix"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "wine-run.sh $*" >&2
  exit 1
}
# Every process of the prefix, Wine's server included, carries it in its environment; the
# server's socket would not show the services that outlive it.
wine_left() {
  grep -l -z -x "WINEPREFIX=$prefix" /proc/[0-9]*/environ 2>/dev/null || true
}
# Runs urlhost with ARGs through the wrapper, standard input from $scratch/in, and checks its
# status against EXPECTED: expect STATUS ARG...
expect() {
  expected=$1
  shift
  status=0
  "$wine_run" "$prefix" "$urlhost" "$@" <"$scratch/in" >"$scratch/out" 2>"$scratch/err" ||
    status=$?
  [ "$status" -eq "$expected" ] || fail "$*: exit $status, expected $expected: $(cat "$scratch/err")"
  left=$(wine_left)
  [ -z "$left" ] || fail "$*: Wine processes of the prefix left: $left"
}

printf 'a\r\n\000\377%%' >"$scratch/in"
expect 0 URLCharEncode -
printf 'a%%0D%%0A%%00%%FF%%25' >"$scratch/expected"
cmp "$scratch/expected" "$scratch/out" || fail "changed the program's bytes: $(od -c "$scratch/out")"
[ ! -s "$scratch/err" ] || fail "spoke on a new prefix: $(cat "$scratch/err")"
expect 2 URLCharFold x
