#!/usr/bin/env bash
# Installs whichever of the named Debian packages are missing; does nothing when all are there.
# It never removes a package to make room, so an install that would remove one fails, and it
# leaves recommended packages out: the builds need none, and they would double what a fresh
# machine downloads. Run by a user other than root, it prints the install line to run and fails.
# Usage: scripts/ensure-packages.sh PACKAGE...
set -euo pipefail

# A name without an architecture means the machine's own; dpkg lists each architecture's copy
# of a package on its own line, the machine's own with or without the suffix.
native=$(dpkg --print-architecture)
missing=()
for package in "$@"; do
    copies=$(dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' "$package" 2>/dev/null || true)
    grep -qxF -e "$package installed" -e "$package:$native installed" <<<"$copies" ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

foreign=no
for package in "${missing[@]}"; do
    case $package in *:i386) foreign=yes ;; esac
done
line="apt-get update && apt-get install -y --no-install-recommends --no-remove ${missing[*]}"
[ $foreign = yes ] && line="dpkg --add-architecture i386 && $line"

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]}" >&2
    echo "install them as root, then run this again:" >&2
    echo "  sudo sh -c '$line'" >&2
    exit 1
fi

echo "installing: ${missing[*]}"
if [ $foreign = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends --no-remove "${missing[@]}"
