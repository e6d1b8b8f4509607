#!/usr/bin/env bash
# Runs a command where 32-bit x86 programs run: on this machine when it runs them itself, or else
# in a small emulated x86-64 machine that boots a Debian kernel and works in this machine's own
# files. Some machines run 64-bit programs only, and the DLL, its tests and Wine are all 32-bit.
# Usage: scripts/x86-32.sh [--stdin] COMMAND [ARG...]   (--stdin: the command reads this one's
#        standard input; otherwise it reads nothing)
#        scripts/x86-32.sh --native   (succeeds when this machine runs 32-bit programs itself)
#        scripts/x86-32.sh --timing   (the same, but says why it fails: for timings, which an
#        emulated machine would make of the emulator)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
vm=$here/build/x86-32-vm

# The smallest 32-bit x86 Linux program: one loadable segment whose code calls exit(0). A kernel
# that runs no 32-bit programs refuses to start it.
write_probe() {
    local bytes escapes='' i
    # ELF header: 32-bit, little-endian, an i386 executable, entry 0x08048054, one program header.
    bytes='7f454c46010101000000000000000000020003000100000054800408340000000000000000000000'
    bytes+='340020000100000000000000'
    # The program header: the file's 93 bytes, read and run, at 0x08048000.
    bytes+='010000000000000000800408008004085d0000005d0000000500000000100000'
    # The code: mov eax, 1; xor ebx, ebx; int 0x80.
    bytes+='b80100000031dbcd80'
    for ((i = 0; i < ${#bytes}; i += 2)); do escapes+="\\x${bytes:i:2}"; done
    printf '%b' "$escapes" >"$1"
    chmod +x "$1"
}

# Each call writes a probe of its own, since a file that runs cannot be written.
runs_32bit_natively() {
    local probe status=0
    mkdir -p "$vm"
    probe=$(mktemp "$vm/probe.XXXXXX")
    write_probe "$probe"
    "$probe" 2>/dev/null || status=$?
    rm -f "$probe"
    return "$status"
}

if [ $# -eq 0 ]; then
    echo "x86-32: no command given" >&2
    echo "usage: scripts/x86-32.sh [--stdin] COMMAND [ARG...] | --native | --timing" >&2
    exit 2
fi
case $1 in
--native | --timing)
    [ $# -eq 1 ] || { echo "x86-32: $1 takes no command" >&2; exit 2; }
    runs_32bit_natively && exit 0
    if [ "$1" = --timing ]; then
        echo "x86-32: this machine runs no 32-bit x86 program itself, and the emulated machine" \
            "that would run them makes timings of the emulator; time 32-bit builds elsewhere" >&2
    fi
    exit 1
    ;;
--stdin) ;;
--*)
    echo "x86-32: unknown option '$1'" >&2
    exit 2
    ;;
esac
stdin=no
if [ "$1" = --stdin ]; then
    stdin=yes
    shift
    [ $# -gt 0 ] || { echo "x86-32: no command given after --stdin" >&2; exit 2; }
fi
if runs_32bit_natively; then
    [ $stdin = yes ] || exec </dev/null
    exec "$@"
fi

# The job: this shell's environment and folder, the command, and where its output and status go.
mkdir -p "$vm"
job=$(mktemp -d "$vm/job.XXXXXX")
qemu=
trap 'if [ -n "$qemu" ]; then kill "$qemu" 2>/dev/null; fi; rm -rf "$job"' EXIT
if [ $stdin = yes ]; then cat >"$job/stdin"; else : >"$job/stdin"; fi
{
    export -p
    echo 'export TMPDIR=/run/tmp'
    printf 'cd %q\n' "$PWD"
    printf '%q ' "$@"
    printf '<%q >%q 2>%q\n' "$job/stdin" "$job/stdout" "$job/stderr"
    printf 'echo $? >%q\n' "$job/status"
} >"$job/run"

# The guest's kernel and its shell come from Debian's packages, unpacked into the build tree
# rather than installed: this machine's own boot and commands stay as they are. Commands that
# start together unpack them one at a time.
unpack_package() {
    local package=$1 dir=$2 deb
    [ -e "$dir/.unpacked" ] && return
    rm -rf "$dir" && mkdir -p "$dir"
    if ! (cd "$dir" && apt-get download -q "$package" >/dev/null 2>"$dir/.download.log"); then
        cat "$dir/.download.log" >&2
        echo "x86-32: cannot download the Debian package $package" >&2
        exit 1
    fi
    deb=$(echo "$dir"/*.deb)
    dpkg-deb -x "$deb" "$dir" && rm "$deb" && touch "$dir/.unpacked"
}
kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)
if [ -z "$kernel_package" ]; then
    echo "x86-32: apt knows no linux-image-amd64 package; run apt-get update as root" >&2
    exit 1
fi
kernel=$vm/${kernel_package#linux-image-}
exec 9>"$vm/unpack.lock"
flock 9
unpack_package "$kernel_package" "$kernel"
unpack_package busybox-static "$vm/busybox"
exec 9>&-

# The guest's first program: it mounts this machine's root and the job's folder over virtio's 9p,
# runs the job in that root, and powers the guest off. 9p carries no sockets, and Wine's server
# makes its socket under TMPDIR, so the job's TMPDIR is on the guest's own /run. The modules are those that 9p over virtio
# needs, in the order they load.
modules=(virtio_ring virtio virtio_pci_legacy_dev virtio_pci_modern_dev virtio_pci 9pnet
    9pnet_virtio netfs fscache 9p)
initrd=$job/initrd
mkdir -p "$initrd"/{bin,modules,proc,root}
cp "$vm/busybox/bin/busybox" "$initrd/bin/"
for module in "${modules[@]}"; do
    find "$kernel/lib/modules" -name "$module.ko" -exec cp {} "$initrd/modules/" \;
    [ -e "$initrd/modules/$module.ko" ] ||
        { echo "x86-32: $kernel_package has no module $module" >&2; exit 1; }
done
cat >"$initrd/init" <<END_OF_INIT
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
for module in ${modules[*]}; do insmod /modules/\$module.ko; done
options=trans=virtio,version=9p2000.L,msize=512000
mount -t 9p -o \$options,cache=loose root /root
mount -t 9p -o \$options,cache=none job "/root$job"
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t devtmpfs dev /root/dev
mkdir -p /root/dev/pts /root/dev/shm
mount -t devpts pts /root/dev/pts
mount -t tmpfs shm /root/dev/shm
mount -t tmpfs run /root/run
mkdir /root/run/tmp
chroot /root /bin/bash "$job/run"
sync
poweroff -f
END_OF_INIT
chmod +x "$initrd/init"
(cd "$initrd" && find . | "$vm/busybox/bin/busybox" cpio -o -H newc >"$job/initrd.cpio" 2>/dev/null)

# QEMU 7.2 faults a 32-bit program's iret when the guest's kernel turns SMAP on, and Wine needs
# that iret, so the guest's processor goes without SMAP. The guest gets every core and half the
# memory, which it takes only as it uses it.
memory_kib=$(sed -n 's/^MemTotal: *\([0-9]*\) kB$/\1/p' /proc/meminfo)
boot() {
    local out err status=0
    : >"$job/stdout"
    : >"$job/stderr"
    qemu-system-x86_64 -accel tcg,thread=multi -cpu max,-smap -smp "$(nproc)" \
        -m "$((memory_kib / 2048))M" -nodefaults -no-user-config -display none -no-reboot \
        -serial file:"$job/console" -kernel "$kernel/boot/vmlinuz-${kernel_package#linux-image-}" \
        -initrd "$job/initrd.cpio" -append "console=ttyS0 quiet panic=-1" \
        -virtfs local,path=/,mount_tag=root,security_model=none,multidevs=remap \
        -virtfs local,path="$job",mount_tag=job,security_model=none &
    qemu=$!
    tail -q -n +1 -f --pid="$qemu" "$job/stdout" &
    out=$!
    tail -q -n +1 -f --pid="$qemu" "$job/stderr" >&2 &
    err=$!
    wait "$qemu" || status=$?
    qemu=
    wait "$out" "$err"
    return "$status"
}

# QEMU itself has been seen to crash now and then as the guest starts its work. The command then
# starts over, from the beginning, in a new guest, twice at most.
for attempt in 1 2 3; do
    status=0
    boot || status=$?
    [ -s "$job/status" ] && exit "$(cat "$job/status")"
    tail -n 30 "$job/console" >&2
    if [ "$status" -eq 0 ]; then
        echo "x86-32: the emulated machine stopped before the command ended" >&2
        exit 1
    fi
    echo "x86-32: QEMU ended with status $status before the command ended (attempt $attempt)" >&2
done
exit 1
