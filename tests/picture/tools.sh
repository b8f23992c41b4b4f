# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The picture tools a user runs, with each of their options, on frames and
# pictures whose pixels are known: fbshot's byte orders (-b, -l, -n and its
# own choice), its line orders (-s) and its warning for a screen of both
# orders; picenc --words; paintpic into memory (-m) and into the simulated
# receiver's screen, at its size limit and one past it; mksample's folders;
# the pictures drawsplash and mkpictures draw; the command lines refused.
# How they write their files is files.sh's.
#   tests/picture/tools.sh TOOLS-FOLDER    (build/native/tools)
. "$(dirname "$0")/tools_lib.sh"
suite=tools

# The pictures drawn by program, pixel for pixel those the figures were
# measured on, made under umask 027 with 8 open files at most (a descriptor
# kept for each picture would run out): picture | mode | PNG colour type (2
# RGB, 6 with alpha) | MD5 of its RGBA pixels
mkdir "$tmp/made"
check "mkpictures and drawsplash draw (status 0)" \
    eval '(umask 027 && ulimit -n 8 && "$bin/mkpictures" "$tmp/made" && "$bin/drawsplash" "$tmp/made/ours.png")'
while read -r name mode type sum; do
    got="$(stat -c %a "$tmp/made/$name.png") $(od -An -tu1 -j25 -N1 "$tmp/made/$name.png" | tr -d ' ') $(convert "$tmp/made/$name.png" rgba:- | md5sum | cut -c1-32)"
    check "$name.png: $got" test "$got" = "$mode $type $sum"
done <<'TABLE'
ours 640 2 284262123d7d69fe9b5507620a6d30a2
noise 640 2 aedd61c457132871ee7f3d33b786e6b0
gradient 640 2 132f62f898d4721f7e7b5460ba7a7a4c
logo 640 2 cbd5801589b552403aa906dfae49aee6
logo-alpha 640 6 a901e6862feeb86dd691fad059c925e4
photo 640 2 7b6ad976879a6fee8bde168e7f9d8887
holes 640 6 b8186501091b05037f79305b0c6f6463
TABLE

# fbshot: options | frame | pixel | colour | what it says (a pattern, or - for nothing)
while IFS='|' read -r options frame at colour said; do
    [ -n "$frame" ] || continue
    # shellcheck disable=SC2086 # the options are words
    "$bin/fbshot" $options "$tmp/$frame" "$tmp/shot.png" 2>"$tmp/err"
    status=$?
    got=$(px "$tmp/shot.png" "$at" 2>/dev/null)
    check "fbshot ${options:-(no option)} $frame: pixel $at is $colour ($got), said: ${said/#-/nothing}" eval '[ $status -eq 0 ] &&
        [ "$got" = "$colour" ] && if [ "$said" = - ]; then [ ! -s "$tmp/err" ]; else grep -q -- "$said" "$tmp/err"; fi'
done <<'TABLE'
-b|mips.fb|0,0|112233|-
-b|mips.fb|0,1|5544FF|-
-b|mips.fb|0,2|112233|-
-l|mips.fb|0,0|2211FF|-
-l|mips.fb|0,1|445566|-
-n|mips.fb|0,0|2211FF|-
-b -s|mips.fb|0,1|112233|-
-s -b|mips.fb|0,288|5544FF|-
|mips.fb|0,0|112233|big-endian pixel words (a MIPS program's)
|mips.fb|0,1|5544FF|big-endian pixel words
-b|mixed.fb|0,0|112233|207360 words are big-endian pixel words (a MIPS program's) and 207360 little-endian
|pc.fb|0,0|445566|little-endian pixel words (a PC program's)
|pc-1000.fb|0,0|2211FF|warning: 1000 words are big-endian pixel words (a MIPS program's) and 413720 little-endian (a PC program's): both kinds of program have drawn on this screen, and no byte order shows all of it right$
|blank.fb|0,0|000000|no pixel words to tell the byte order by; read in this machine's$
|mixed.fb|0,0|2211FF|no pixel words to tell the byte order by
TABLE
# The byte order of the machine the test runs on decides -n's row above, and the tie's (mixed.fb).
[ "$(printf '\x01\x00' | od -An -tu2 | tr -d ' ')" = 1 ] || echo "note: -n's row assumes a little-endian PC"
"$bin/fbshot" -b "$tmp/mips.fb" "$tmp/shot.png" 2>"$tmp/err"
check "a screen of one kind of program gets no warning" test "$(grep -c warning "$tmp/err")" -eq 0
check "fbshot and picenc with 4 open files at most (what they read closed before they write)" eval '(exec 3>&- &&
    ulimit -n 4 && "$bin/fbshot" -b "$tmp/mips.fb" "$tmp/shot.png" && "$bin/picenc" "$tmp/made/ours.png" "$tmp/four.cpp" >/dev/null)'
# Random bytes hold about 1,600 words of each order, none in a program's runs.
head -c 1658880 /dev/urandom >"$tmp/noise.fb"
"$bin/fbshot" "$tmp/noise.fb" "$tmp/shot.png" 2>"$tmp/err"
check "a screen of random bytes gets no warning" test "$(grep -c warning "$tmp/err")" -eq 0
# A MIPS program's screen with N runs of K little-endian words drawn on it,
# each run followed by one word (big-endian; white, which tells no order and
# ends no run; or black, which tells none and ends it): K | N | the word |
# the big-endian and little-endian words the warning counts (- for no warning).
while IFS='|' read -r k n after counted; do
    [ -n "$k" ] || continue
    # shellcheck disable=SC2046 # the runs are words
    repeat $(for ((r = 0; r < n; r++)); do echo 665544ff "$k" "$after" 1; done) ff112233 $((2 * words - n * (k + 1))) >"$tmp/drawn.fb"
    "$bin/fbshot" "$tmp/drawn.fb" "$tmp/shot.png" 2>"$tmp/err"
    read -r big little <<<"$counted"
    check "$n runs of $k little-endian words and $after on a MIPS screen: warned of ${counted/#-/none}" eval 'if [ "$counted" = - ]
        then ! grep -q warning "$tmp/err"; else grep -q "warning: $big words are big-endian pixel words (a MIPS program'"'"'s) and $little little-endian" "$tmp/err"; fi'
done <<'TABLE'
1000|1|ff112233|413720 1000
999|1|ff112233|-
8|125|ff112233|413596 1000
7|200|ff112233|-
4|250|ffffffff|413470 1000
4|250|00000000|-
TABLE

# picenc --words: the picture's words, big-endian, end word included.
"$bin/drawsplash" "$tmp/ours.png"
"$bin/picenc" --words "$tmp/ours.png" "$tmp/ours.words" >/dev/null
check "picenc --words writes all the words big-endian, 0x0000e57e first, the end word last ($(stat -c %s "$tmp/ours.words") bytes)" \
    test "$(od -An -tx1 -N4 "$tmp/ours.words" | tr -d ' ')" = 0000e57e -a "$(stat -c %s "$tmp/ours.words")" -eq 20812 -a \
    "$(tail -c 4 "$tmp/ours.words" | od -An -tx1 | tr -d ' ')" = 00000000


# paintpic: a picture file painted into memory and into the screen; with one descriptor
# free (limit 4, 3 closed), the picture's file is closed before the frame's opens.
(exec 3<&- && ulimit -n 4 && exec "$bin/paintpic" -m "$tmp/ours.words" "$tmp/ours.fb") >"$tmp/said"
check "paintpic -m paints the whole screen, one file open at a time" grep -q '5203 words, 414720 pixels painted' "$tmp/said"
"$bin/fbshot" -n "$tmp/ours.fb" "$tmp/ours.shot.png" 2>/dev/null
check "and the screen is the picture" test "$(compare -metric AE "$tmp/ours.png" "$tmp/ours.shot.png" null: 2>&1)" = 0
# A transparent pixel is left as the screen held it (zeros), the next is
# painted: in a picture of 2 words a pixel, and in one of a single skip run
# (still painted as one that has them): PNG | the first two pixels | what paintpic says
convert -size 720x576 xc:red -alpha set -fill none -draw 'color 0,0 point' PNG32:"$tmp/one-skip.png"
while IFS='|' read -r png want said; do
    "$bin/picenc" --words "$png" "$tmp/p.words" >/dev/null && "$bin/paintpic" -m "$tmp/p.words" "$tmp/p.fb" >"$tmp/said"
    "$bin/fbshot" -n "$tmp/p.fb" "$tmp/p.png" 2>/dev/null
    got="$(px "$tmp/p.png" 0,0) $(px "$tmp/p.png" 1,0)"
    check "${png##*/}: pixels $got, $(cat "$tmp/said")" eval '[ "$got" = "$want" ] && grep -qx -- "$said" "$tmp/said"'
done <<TABLE
$tmp/made/holes.png|000000 7ACBDA|paintpic: 829440 words, 414720 pixels painted
$tmp/one-skip.png|000000 FF0000|paintpic: [0-9]* words, 414720 pixels painted
TABLE
if "$top/tools/sim/simrx" -c 2>/dev/null; then
    mkdir -p "$tmp/root/tmp" && cp "$tmp/ours.words" "$tmp/root/tmp/"
    "$top/tools/sim/simrx" -r "$tmp/root" "$bin/paintpic" /tmp/ours.words
    got=$?
    "$bin/fbshot" -n "$tmp/root/dev/fb0" "$tmp/root.png" 2>/dev/null
    check "paintpic paints the simulated receiver's screen (status $got)" \
        eval '[ $got -eq 0 ] && [ "$(compare -metric AE "$tmp/ours.png" "$tmp/root.png" null: 2>&1)" = 0 ]'
fi
# paintpic's limits: size | status | message
max=829441 # words: 2 a pixel and the end word
while IFS='|' read -r bytes status message; do
    [ -n "$bytes" ] || continue
    head -c "$bytes" /dev/zero >"$tmp/limit.words"
    "$bin/paintpic" -m "$tmp/limit.words" "$tmp/limit.fb" >/dev/null 2>"$tmp/err"
    got=$?
    check "paintpic on $bytes bytes: status $status${message:+, $message}" \
        eval "[ $got -eq $status ] && { [ -z '$message' ] || grep -q -- '$message' '$tmp/err'; }"
done <<TABLE
$((max * 4))|0|
$((max * 4 + 4))|1|the picture is larger than the 829441 words (3317764 bytes)
$((max * 4 + 1))|1|the picture is larger than the 829441 words
5|1|ends inside a word
3|1|ends inside a word
0|1|holds no picture
TABLE
# The words file unreadable part way, and no memory for the frame: fault | what paintpic says
count() { traced -o /dev/stdout -e trace="$1" "$bin/paintpic" -m "$tmp/ours.words" "$tmp/count.fb" 2>/dev/null | awk "$2"; }
reading=$(count openat,read '/read\(/ { n++ } /openat\(.*ours\.words/ { f = n } END { print f + 2 }')
mapping=$(count mmap '/mmap\(/ { n++ } /mmap\(NULL, 1658880,/ { print n; exit }')
while IFS='|' read -r fault said; do
    rm -f "$tmp/failed.fb"
    faulted "$fault" "$bin/paintpic" -m "$tmp/ours.words" "$tmp/failed.fb" >/dev/null 2>"$tmp/err"
    got=$?
    check "paintpic with $fault: status 1, $(cat "$tmp/err")" eval '[ $got -eq 1 ] && grep -qx -- "$said" "$tmp/err" && [ ! -e "$tmp/failed.fb" ]'
done <<TABLE
read:error=EIO:when=$reading|paintpic: $tmp/ours.words: Input/output error
mmap:error=ENOMEM:when=$mapping|paintpic: mmap: Cannot allocate memory
TABLE

# mksample into a folder that simrx has not laid out: it makes the folders.
"$bin/mksample" "$tmp/new root" >/dev/null 2>"$tmp/err"
check "mksample makes the folders of a new root" \
    test -s "$tmp/new root/pvr/SERVICES/services.txt" -a -s "$tmp/new root/data/SI/versions2"

# What the tools refuse, a frame one byte short and a root that cannot be
# made among it: arguments | status | what they say
head -c 1658879 "$tmp/mips.fb" >"$tmp/short.fb" && : >"$tmp/file"
while IFS='|' read -r args status said; do
    [ -n "$args" ] || continue
    # shellcheck disable=SC2086 # the arguments are words
    "$bin/"$args >/dev/null 2>"$tmp/err"
    got=$?
    check "$args: status $status, $(head -1 "$tmp/err")" eval '[ $got -eq $status ] && grep -q -- "$said" "$tmp/err"'
done <<TABLE
mkpictures|2|^usage: mkpictures FOLDER$
mkpictures $tmp/made $tmp/made|2|^usage: mkpictures
mkpictures $tmp/none|1|^mkpictures: cannot make a new file in $tmp/none/: No such file or directory$
drawsplash|2|^usage: drawsplash OUTPUT.png$
drawsplash $tmp/none/ours.png|1|^drawsplash: cannot make a new file in $tmp/none/: No such file or directory$
fbshot -b $tmp/mips.fb|2|^usage: fbshot
fbshot -b $tmp/mips.fb $tmp/shot.png $tmp/more.png|2|^usage: fbshot
fbshot -x $tmp/mips.fb $tmp/shot.png|2|^usage: fbshot
fbshot -b -s|2|^usage: fbshot
fbshot|2|top byte 0xFF, and said$
fbshot -b $tmp/none.fb $tmp/shot.png|1|^fbshot: $tmp/none.fb: No such file or directory$
fbshot -b $tmp/mips.fb $tmp/none/shot.png|1|^fbshot: cannot make a new file in $tmp/none/: No such file or directory$
fbshot -b $tmp/mips.fb /dev/fd/1x|1|^fbshot: /dev/fd/1x: No such file or directory$
fbshot $tmp/short.fb $tmp/shot.png|1|holds 1658879 bytes, a frame buffer has 1658880
paintpic|2|^usage: paintpic PICTURE.words
paintpic -m $tmp/ours.words|2|^usage: paintpic
paintpic -x $tmp/ours.words $tmp/out.fb|2|^usage: paintpic
paintpic -m $tmp/none.words $tmp/out.fb|1|^paintpic: $tmp/none.words: No such file or directory$
paintpic -m $tmp/ours.words $tmp/none/out.fb|1|^paintpic: cannot make a new file in $tmp/none/: No such file or directory$
mksample|2|^usage: mksample ROOT$
mksample $tmp/file|1|^mksample: $tmp/file/pvr/SERVICES: .
picenc -x.png out.cpp|1|^picenc: -x.png: No such file or directory$
picenc $tmp/ours.png $tmp/none/out.cpp|1|^picenc: cannot make a new file in $tmp/none/: No such file or directory; $tmp/none/out.cpp is left as it was$
picenc $tmp/ours.png /dev/full|1|^picenc: /dev/full: No space left on device$
TABLE
finish
