#!/usr/bin/env bash
# Builds the Windows plugin and the host emulator, then runs the plugin in it under Wine.
# Usage: scripts/run.sh [URLHOST-ARGUMENTS...]   (without arguments: a sample of both methods)
set -euo pipefail
cd "$(dirname "$0")/.."
# Wine runs where 32-bit programs run (scripts/x86-32.sh), so once it has built, this script goes
# on there. urlhost reads standard input for an argument '-'.
if [ "${URL_RUN_BUILT:-}" != yes ]; then
    source scripts/packages.sh
    ensure_packages_for win32
    cmake --preset win32 >/dev/null
    cmake --build --preset win32 --target urlhost URLCharCodec >/dev/null
    stdin=()
    for argument in "$@"; do
        [ "$argument" = - ] && stdin=(--stdin)
    done
    URL_RUN_BUILT=yes exec scripts/x86-32.sh "${stdin[@]}" scripts/run.sh "$@"
fi

# One Wine server serves every call; it and its processes have ended when this script returns.
prefix=$PWD/build/win32/wineprefix
cmake/wine-prefix.sh start "$prefix" >&2
trap 'cmake/wine-prefix.sh stop "$prefix" >&2' EXIT
urlhost() { cmake/wine-run.sh "$prefix" build/win32/bin/urlhost.exe "$@"; }

if [ $# -gt 0 ]; then
    urlhost "$@"
    exit
fi
# Each result is taken before it is printed, so that a failed call stops the script.
sample='a b&c=d/e?f'
encoded=$(urlhost URLCharEncode "$sample")
decoded=$(urlhost URLCharDecode "$encoded")
lenient=$(urlhost URLCharDecode '%%41')
echo "plugin: build/win32/bin/URLCharCodec.dll"
urlhost --list
echo "URLCharEncode(\"$sample\") = \"$encoded\""
echo "URLCharDecode(\"$encoded\") = \"$decoded\""
echo "URLCharDecode(\"%%41\") = \"$lenient\""
