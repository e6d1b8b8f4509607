#!/bin/sh
# x86_32_runner_test.sh RUNNER WORK-DIR: checks scripts/x86-32.sh, natively or in its emulated
# machine, whichever this machine needs. It must refuse bad arguments with one message, give back
# a command's bytes and exit status exactly, and give the command standard input only when asked.
set -eu
runner=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
cd "$work"

fail() {
  echo "x86-32.sh $*" >&2
  exit 1
}

# Bad arguments: each gives status 2 and names the fault.
while IFS='|' read -r args message; do
  status=0
  # shellcheck disable=SC2086 # the table's arguments split at spaces
  "$runner" $args >out 2>err </dev/null || status=$?
  [ "$status" -eq 2 ] || fail "$args: exit $status, expected 2"
  grep -q "^x86-32: $message" err || fail "$args: said '$(cat err)', expected '$message'"
  [ ! -s out ] || fail "$args: wrote to standard output"
done <<'EOF'
|no command given
--stdin|no command given after --stdin
--native true|--native takes no command
--timing true|--timing takes no command
--fast true|unknown option '--fast'
EOF

# Every byte value on standard input comes back on standard output, and a zero byte and CR LF on
# standard error, with the command's own status.
i=0
while [ $i -lt 256 ]; do
  printf %b "\\0$(printf %o $i)"
  i=$((i + 1))
done >in
printf 'e\000r\r\n' >expected_err
status=0
"$runner" --stdin sh -c "cat; printf 'e\\000r\\r\\n' >&2; exit 3" <in >out 2>err || status=$?
[ "$status" -eq 3 ] || fail "--stdin sh: exit $status, expected 3: $(cat err)"
cmp -s in out || fail "--stdin sh: standard output differs from the input"
cmp -s expected_err err || fail "--stdin sh: standard error is not the command's"

# Without --stdin the command reads nothing, and the runner leaves its own input alone.
count=$("$runner" sh -c 'wc -c' <in) || fail "sh: failed"
[ "$count" -eq 0 ] || fail "sh: the command read $count bytes without --stdin"
