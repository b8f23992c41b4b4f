# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The worst pictures for the format, every pixel different (all literals)
# and every other pixel transparent (2 words a pixel, the most there can
# be), encode and their generated sources compile with each compiler the
# project builds with: gcc for the PC, gcc for the receiver, clang (the fuzz
# build).
#   worst_case.sh PICENC MKPICTURES
set -u
picenc=$1 mkpictures=$2
suite=worst-case
. "$(dirname "$0")/../lib.sh"
scratch
"$mkpictures" "$tmp" || exit 1
for picture in noise holes; do
    "$picenc" "$tmp/$picture.png" "$tmp/$picture.cpp" || exit 1
    for cxx in g++ mips-linux-gnu-g++ clang++; do
        rm -f "$tmp/pic.o"
        "$cxx" -std=c++20 -O2 -I "$top" -c "$tmp/$picture.cpp" -o "$tmp/pic.o" 2>"$tmp/err"
        made=$?
        check "$cxx compiles the worst-case picture $picture ($(stat -c %s "$tmp/pic.o" 2>/dev/null) bytes of object)" \
            test $made -eq 0 || head -3 "$tmp/err"
    done
done
finish
