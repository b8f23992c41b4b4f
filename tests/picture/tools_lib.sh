# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# What the picture tools' tests share: the tools, a scratch folder, frames
# whose pixels are known, and helpers.
#   . tests/picture/tools_lib.sh TOOLS-FOLDER
set -u
bin=$(realpath "$1")
suite=tools
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
scratch
words=207360 # a field

# repeat HEX COUNT [HEX COUNT...]: the 4 bytes HEX (8 hex digits) COUNT
# times, then the next.
repeat() { perl -e 'while (@ARGV) { print pack("H8", shift) x shift }' "$@"; }
# One frame, mostly a MIPS program's: the upper field 0xFF112233 big-endian,
# the lower field blank but its first word 0xFF445566 little-endian.
{ repeat ff112233 $words; printf '\x66\x55\x44\xff'; head -c $((words * 4 - 4)) /dev/zero; } >"$tmp/mips.fb"
# One of both kinds: the lower field all little-endian.
{ repeat ff112233 $words; repeat 665544ff $words; } >"$tmp/mixed.fb"
# A PC program's (little-endian), one with a MIPS program's 1000 words on it, and a blank one.
repeat 665544ff $((2 * words)) >"$tmp/pc.fb"
repeat ff112233 1000 665544ff $((2 * words - 1000)) >"$tmp/pc-1000.fb"
head -c $((8 * words)) /dev/zero >"$tmp/blank.fb"
px() { convert "$1" -format "%[hex:p{$2}]" info:; } # px PNG X,Y: RRGGBB
# traced STRACE-ARGS...: strace -f, without LeakSanitizer's look for leaks,
# which cannot stop a program another tracer holds
traced() { ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f "$@"; }
# faulted FAULTS COMMAND...: COMMAND traced with each of FAULTS (a word each)
# injected. A fault of a call the tool makes again at its end is limited to
# its own calls (when=): the coverage build writes its counters there.
faulted() {
    local faults=$1
    shift
    # shellcheck disable=SC2046,SC2086 # one injection a word
    traced -o /dev/null $(printf -- '-e inject=%s ' $faults) "$@"
}


# ours: our picture drawn (ours.png) and its words (ours.words).
ours() { "$bin/drawsplash" "$tmp/ours.png" && "$bin/picenc" --words "$tmp/ours.png" "$tmp/ours.words" >/dev/null; }

# files_setup: what the tests of how the tools write files start from: our
# picture, a file of each tool's in out/ (the same kept in before/), the
# pictures of the frames (want.png, noise.png).
files_setup() {
    ours
    mkdir -p "$tmp/out"
    "$bin/picenc" "$tmp/ours.png" "$tmp/out/pic_data.cpp" >/dev/null
    head -c 1658880 /dev/urandom >"$tmp/noise.fb"
    "$bin/fbshot" -b "$tmp/mips.fb" "$tmp/out/screen.png" 2>/dev/null
    "$bin/paintpic" -m "$tmp/ours.words" "$tmp/out/screen.fb" >/dev/null
    cp -a "$tmp/out" "$tmp/before"
    "$bin/fbshot" -b "$tmp/mips.fb" "$tmp/want.png" 2>/dev/null
    "$bin/fbshot" -b "$tmp/noise.fb" "$tmp/noise.png" 2>/dev/null
}
