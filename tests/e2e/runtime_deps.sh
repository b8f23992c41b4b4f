# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The receiver programs need nothing at run time but the C library.
set -u
suite=runtime-deps
. "$(dirname "$0")/../lib.sh"
for prog in "$@"; do
    others=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^libc\.so\.' | tr '\n' ' ')
    check "$(basename "$prog") needs nothing but the C library${others:+; it needs $others}" test -z "$others"
done
finish
