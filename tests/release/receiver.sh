#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The release (the receiver preset: static on musl) under qemu-mips in the
# simulated receiver: the end-to-end tests of all three programs, also
# through their links to the one-program build (rxtools); on the sample data
# the same report and the same screen as the glibc build (build/mips) gives,
# and rxtools. (tests/release/package.sh checks that they are static.)
set -u
cd "$(dirname "$0")/../.." || exit 1
suite=receiver
. tests/lib.sh
release=build/receiver
glibc=build/mips
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
multi=$release/multicall # the one-program build: links named as the programs, NAME/NAME
for p in runbar splash verdump; do
    for prog in "$release/$p/$p" "$multi/$p/$p"; do
        bash tests/e2e/$p.sh "$prog" "$work/e2e-${prog//\//-}" | grep -E '^(FAILED|e2e|skipped)'
        check "the end-to-end tests of $prog" test "${PIPESTATUS[0]}" -eq 0
    done
done
for build in $release $glibc $multi; do
    check "$build on the sample data" bash tests/release/sample_run.sh "$build" "$work/same-$(basename "$build")"
done
for other in mips multicall; do
    check "the same report and screen as the release ($other)" eval 'cmp "$work/same-receiver/report" "$work/same-$other/report" &&
        cmp "$work/same-receiver/dev/fb0" "$work/same-$other/dev/fb0"'
done
# rxtools by its own name, with the program's name as its first argument.
check "rxtools verdump is verdump" test "$(qemu-mips "$multi/rxtools" verdump 2>&1)" = "$(qemu-mips "$release/verdump/verdump" 2>&1)"
qemu-mips "$multi/rxtools" 2>"$work/usage"
status=$?
check "rxtools by itself gives its usage and status 2 ($status)" \
    eval '[ $status -eq 2 ] && grep -q "^usage: rxtools runbar command | rxtools splash | rxtools verdump$" "$work/usage"'
finish
