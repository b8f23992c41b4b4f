# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The receiver's programs are small: fails when a stripped program of the
# release (static on musl) outgrows its budget: runbar 56 KiB, verdump 80 KiB,
# splash its picture's bytes plus 24 KiB. The glibc builds' sizes, linked
# dynamically and statically, are printed alongside, and the dynamically
# linked ones must need nothing but the C library. runbar and splash must
# link no floating-point routine.
set -eu
cd "$(dirname "$0")/../.."
suite=size
. tests/lib.sh
for preset in receiver mips-dynamic mips; do
    cmake --preset $preset >/dev/null
    cmake --build --preset $preset --target runbar splash verdump >/dev/null
done
picture_bytes=$(($(grep -o '0x[0-9a-f]\{8\},' splash/pic_data.cpp | wc -l) * 4))
stripped() { mips-linux-gnu-strip -o "$tmp/s" "$1" && stat -c %s "$tmp/s"; }
scratch
set +e
printf '    %-8s %14s %14s %12s %10s\n' program "glibc dynamic" "glibc static" "musl static" budget
declare -A budget=([runbar]=$((56 * 1024)) [verdump]=$((80 * 1024)) [splash]=$((picture_bytes + 24 * 1024)))
for prog in runbar splash verdump; do
    musl=$(stripped build/receiver/$prog/$prog)
    check "$(printf '%-8s %14d %14d %12d %10d' $prog "$(stripped build/mips-dynamic/$prog/$prog)" \
        "$(stripped build/mips/$prog/$prog)" "$musl" "${budget[$prog]}")" test "$musl" -le "${budget[$prog]}"
done
echo "size: the boot picture is $picture_bytes bytes"
# The one-program build: one copy of musl for the three.
cmake --build --preset receiver --target rxtools >/dev/null
three=$(($(stripped build/receiver/runbar/runbar) + $(stripped build/receiver/splash/splash) + $(stripped build/receiver/verdump/verdump)))
one=$(stripped build/receiver/multicall/rxtools)
check "rxtools, the three in one, is smaller: $one bytes, against $three for the three programs" test "$one" -lt "$three"
# runbar and splash have no use for floating point: none of the routines that
# do it in software (compiler-rt's, named for their types: sf, df, tf) may be
# linked into them, nor printf's formatting, which brings them.
for prog in runbar splash; do
    float=$(mips-linux-gnu-nm build/receiver/$prog/$prog | awk '$3 ~ /^__[a-z]+[sdt]f[0-9]$|^__powi[sdt]f2$|^(vfprintf|printf_core|fmt_fp)$/ { print $3 }' | tr '\n' ' ')
    check "$prog links no floating-point code${float:+ (it links $float)}" test -z "$float"
done
check "the dynamically linked programs need nothing but the C library" bash tests/e2e/runtime_deps.sh \
    build/mips-dynamic/runbar/runbar build/mips-dynamic/splash/splash build/mips-dynamic/verdump/verdump
finish
