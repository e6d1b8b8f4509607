# The Debian packages each job needs; sourced by the job scripts, which install them all in one
# call before they build anything.
# shellcheck shell=bash

# Prints, one a line, the packages that the named jobs need: a preset's name, or lint, bench or
# fuzz. Fails with a message for a name it does not know.
packages_for() {
    local job
    # Every job builds with these; git lists the sources of a checkout.
    printf '%s\n' cmake ninja-build g++ binutils googletest git
    for job in "$@"; do
        case $job in
        # python3 runs the tests of the comparison's report.
        native) printf '%s\n' libbenchmark-dev libcurl4-openssl-dev libboost-url1.81-dev \
            liburiparser-dev python3 ;;
        linux32)
            printf '%s\n' g++-multilib valgrind libc6-dbg:i386
            emulator_for_32bit
            ;;
        win32 | win32-ubsan)
            printf '%s\n' g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 \
                strip-nondeterminism
            emulator_for_32bit
            ;;
        asan) printf '%s\n' libasan8 libubsan1 ;;
        asan32)
            printf '%s\n' g++-multilib lib32asan8 lib32ubsan1
            emulator_for_32bit
            ;;
        tsan) printf '%s\n' libtsan2 ;;
        # Both fuzz builds: clang's i386 runtimes come with libclang-rt-14-dev, the 32-bit C++
        # library with the multilib compilers.
        fuzz)
            printf '%s\n' clang-14 libclang-rt-14-dev g++-multilib
            emulator_for_32bit
            ;;
        lint) printf '%s\n' clang-format clang-tidy shellcheck ;;
        # Both builds of the benchmarks, and the report: ratios and tables in Python, charts in
        # gnuplot. liburiparser-dev cannot sit beside its amd64 copy, so the 32-bit library
        # comes alone and the 32-bit build takes the headers of the amd64 package.
        bench)
            packages_for native linux32
            printf '%s\n' python3 gnuplot-nox libbenchmark-dev:i386 libcurl4-openssl-dev:i386 \
                libboost-url1.81-dev:i386 liburiparser1:i386
            ;;
        *)
            echo "packages: no job named '$job'" >&2
            return 2
            ;;
        esac
    done
}

# Prints QEMU's package where this machine runs no 32-bit x86 program itself: a job that runs
# one runs it in an emulated machine then (scripts/x86-32.sh).
emulator_for_32bit() {
    scripts/x86-32.sh --native || echo qemu-system-x86
}

# Installs what the named jobs need (packages_for), in one call; not as root, prints the line
# to run and fails.
ensure_packages_for() {
    local list packages
    list=$(packages_for "$@" | sort -u) || return
    mapfile -t packages <<<"$list"
    scripts/ensure-packages.sh "${packages[@]}"
}
