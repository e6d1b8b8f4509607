#!/usr/bin/env bash
# Runs a command in an address space of KILOBYTES, with BYTES zero bytes as its standard input,
# and prints the byte count of its output instead of the output; its messages and exit status
# are its own.
# Usage: memory_limited.sh KILOBYTES BYTES COMMAND...
set -eu -o pipefail
kilobytes=$1
bytes=$2
shift 2
ulimit -v "$kilobytes"
head -c "$bytes" /dev/zero | "$@" | wc -c
