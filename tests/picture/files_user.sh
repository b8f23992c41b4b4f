# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The picture tools as an ordinary user (as root only): a folder one may
# write a file in but not make one, or not read; a full disk; a file of
# another owner; setuid bits; calls failing while a file is written in place.
#   tests/picture/files_user.sh TOOLS-FOLDER
. "$(dirname "$0")/tools_lib.sh"
suite=files-user
files_setup
cd "$tmp/out" || exit 1
mkdir "$tmp/made" && "$bin/mkpictures" "$tmp/made" >/dev/null || exit 1
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    # a copy the user can reach, wherever the build is
    cp "$bin/fbshot" "$tmp/fbshot" && chmod 755 "$tmp" "$tmp/out" "$tmp/fbshot"
    mkdir shut && head -c 100000 "$tmp/noise.fb" >shut/screen.png && chown 65534 shut/screen.png && chmod 755 shut
    nobody "$tmp/fbshot" -b "$tmp/mips.fb" shut/screen.png 2>"$tmp/err"
    check "a file one may write in a folder one may not is written in place: $(cat "$tmp/err")" \
        eval 'cmp -s shut/screen.png "$tmp/want.png" && [ -z "$(ls -A shut | grep -v "^screen.png$")" ]'
    nobody "$tmp/fbshot" -b "$tmp/noise.fb" shut/screen.png 2>/dev/null
    check "and a picture of many blocks ($(stat -c %s "$tmp/noise.png") bytes) whole" cmp -s shut/screen.png "$tmp/noise.png"
    # And a file one byte past 64 KiB, whose last block is that byte: picenc's
    # source of K white dots, its name padded to make the size (picenc names
    # its output in it).
    dots() { perl -e 'my ($k) = @ARGV; my @p = ("\0\0\0") x (720 * 576);
        $p[int($_ / 360) * 1440 + $_ % 360 * 2] = "\xff\xff\xff" for 0 .. $k - 1;
        print "P6 720 576 255\n", @p' "$1" | convert ppm:- PNG24:"$tmp/dots.png"; }
    size() { dots "$1" && "$bin/picenc" "$tmp/dots.png" "$2" >/dev/null && stat -c %s "$2"; }
    s0=$(size 0 shut/t.cpp) s1=$(size 1000 shut/t.cpp)
    k=$(((65537 - s0) * 1000 / (s1 - s0)))
    while s=$(size $k shut/t.cpp) && [ "$s" -gt 65537 ]; do k=$((k - 1)); done
    name=shut/t$(printf '%*s' $((65537 - s)) '' | tr ' ' x).cpp
    size $k "$name" >/dev/null && mv "$name" "$tmp/dots.cpp" && cp "$tmp/before/screen.png" "$name" && chown 65534 "$name"
    cp "$bin/picenc" "$tmp/picenc" && nobody "$tmp/picenc" "$tmp/dots.png" "$name" >/dev/null 2>"$tmp/err"
    check "and one of $(stat -c %s "$tmp/dots.cpp") bytes whole: $(cat "$tmp/err")" cmp -s "$name" "$tmp/dots.cpp"
    rm -f shut/t*.cpp
    # One picture after another, with 8 open files at most.
    mkdir shut/made && chmod 755 shut/made && cp "$bin/mkpictures" "$tmp/mkpictures"
    made="noise gradient logo logo-alpha photo holes"
    for n in $made; do cp "$tmp/before/screen.png" shut/made/$n.png && chown 65534 shut/made/$n.png; done
    (exec 3>&- && ulimit -n 8 && nobody "$tmp/mkpictures" shut/made) >/dev/null 2>"$tmp/err"
    all_made() { for n in $made; do cmp -s "$tmp/made/$n.png" shut/made/$n.png || return 1; done; }
    check "mkpictures writes its pictures in place, with 8 open files at most: $(cat "$tmp/err")" all_made
    # A file of another owner, in the user's folder: the new one is the
    # user's, in the old one's group where the user is in it.
    mkdir mine && chown 65534 mine && cp "$tmp/before/screen.png" mine/screen.png && chown 0:100 mine/screen.png
    setpriv --reuid=65534 --regid=65534 --groups=100 "$tmp/fbshot" -b "$tmp/mips.fb" mine/screen.png 2>"$tmp/err"
    check "a file of another owner keeps its group ($(stat -c %u:%g mine/screen.png)): $(cat "$tmp/err")" \
        eval 'cmp -s mine/screen.png "$tmp/want.png" && [ "$(stat -c %u:%g mine/screen.png)" = 65534:100 ]'
    # Its setuid and setgid bits are kept, though a write by a user clears them.
    cp "$tmp/before/screen.png" mine/suid.png && chown 65534:65534 mine/suid.png && chmod 6750 mine/suid.png
    nobody "$tmp/fbshot" -b "$tmp/mips.fb" mine/suid.png 2>"$tmp/err"
    check "a file's setuid and setgid bits are kept ($(stat -c %a mine/suid.png))" test "$(stat -c %a mine/suid.png)" = 6750
    # A folder one may write but not read (-wx): the file is replaced, and
    # only the folder's sync is skipped.
    mkdir wx && cp "$tmp/before/screen.png" wx/screen.png && chown 65534 wx wx/screen.png && chmod 300 wx
    nobody "$tmp/fbshot" -b "$tmp/mips.fb" wx/screen.png 2>"$tmp/err"
    got=$?
    chmod 755 wx
    check "in a folder of mode -wx the file is replaced, status 0 ($got): $(cat "$tmp/err")" \
        eval '[ $got -eq 0 ] && cmp -s wx/screen.png "$tmp/want.png"'
    # In place on a full disk: refused before the old file is touched, but over one as large that fills it, written.
    # The disk's size | the old file | the tool | status | the file then | what it says
    "$bin/picenc" --words "$top/splash/splash.png" "$tmp/ours.words" >/dev/null && cp "$bin/paintpic" "$tmp/paintpic" &&
        "$tmp/paintpic" -m "$tmp/ours.words" "$tmp/ours.fb" >/dev/null
    head -c 20000 /dev/urandom >"$tmp/noise.old" && head -c 1658880 /dev/zero >"$tmp/frame.old"
    mkdir full
    while IFS='|' read -r size old tool status then said; do
        mount -t tmpfs -o size="$size",mode=755 rxfull full 2>/dev/null ||
            { echo "skipped: no small file system can be mounted here for a full disk"; break; }
        cp "$tmp/$old" full/file && chown 65534 full/file
        eval "nobody $tool full/file" >/dev/null 2>"$tmp/err"
        got=$?
        cmp -s full/file "$tmp/$then"
        same=$?
        umount full
        check "in place on a disk of $size bytes: status $status ($got), the file $then ($same): $(cat "$tmp/err")" \
            eval '[ $got -eq "$status" ] && [ $same -eq 0 ] && if [ -n "$said" ]; then grep -qx -- "$said" "$tmp/err"; else [ ! -s "$tmp/err" ]; fi'
    done <<'TABLE'
65536|noise.old|"$tmp/fbshot" -b "$tmp/noise.fb"|1|noise.old|fbshot: full/file: No space left on device
1658880|frame.old|"$tmp/paintpic" -m "$tmp/ours.words"|0|ours.fb|
TABLE
    # The same with calls failing: faults (a word each) | status | what
    # fbshot says (- for nothing, and the file written) | old where the old
    # file must stay as it was. Found in its calls: the close after the flush
    # to the disk; the file's own open for its new content; the content's
    # length taken (and the seek back after it: the tool's own seeks, not
    # setpriv's); the last write of a large content to its temporary file, the
    # next its first in place.
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups "$tmp/fbshot" -b "$tmp/noise.fb" shut/screen.png)
    closed=$(closing "${as_nobody[@]}")
    calls=$(traced -o /dev/stdout -e trace=openat,write,lseek "${as_nobody[@]}" 2>/dev/null)
    opened=$(awk '/openat\(/ { n++ } /"shut\/screen\.png", O_WRONLY/ { print n; exit }' <<<"$calls")
    told=$(awk '/lseek\(/ { n++ } /SEEK_CUR/ { print n; exit }' <<<"$calls")
    last=$(awk '/ write\(/ { n++ } /"shut\/screen\.png", O_WRONLY/ { print n; exit }' <<<"$calls")
    while IFS='|' read -r fault status said after; do
        cp "$tmp/before/screen.png" shut/screen.png
        faulted "$fault" "${as_nobody[@]}" 2>"$tmp/err"
        got=$?
        check "in place with $fault: status $status, $(cat "$tmp/err")" eval '[ $got -eq $status ] &&
            if [ "$said" = - ]; then [ ! -s "$tmp/err" ] && cmp -s shut/screen.png "$tmp/noise.png"; else grep -q -- "$said" "$tmp/err"; fi &&
            { [ "$after" != old ] || cmp -s shut/screen.png "$tmp/before/screen.png"; }'
    done <<TABLE
write:error=EINTR:when=$((last + 1))|0|-
write:error=ENOSPC:when=1|1|^fbshot: shut/screen.png: .*No space left on device
write:error=ENOSPC:when=$last|1|^fbshot: shut/screen.png: .*No space left on device|old
write:error=ENOSPC:when=$((last + 1))|1|^fbshot: shut/screen.png: .*No space left on device
fsync:error=EIO|1|^fbshot: shut/screen.png: .*Input/output error
lseek:error=EIO:when=$told..$((told + 1))|1|^fbshot: shut/screen.png: .*Input/output error
openat:error=ETXTBSY:when=$opened|1|^fbshot: shut/screen.png: .*Text file busy
fsync:error=EIO close:error=EBADF:when=$closed|1|^fbshot: shut/screen.png: .*Input/output error
fallocate:error=ENOSPC|1|^fbshot: shut/screen.png: No space left on device$|old
close:error=EIO:when=$closed|1|^fbshot: shut/screen.png: Input/output error$
TABLE
    nobody bash -c '"$1" -b "$2" /dev/stdout 2>/dev/null | cat' sh "$tmp/fbshot" "$tmp/mips.fb" >nobody-stdout.png
    check "an ordinary user's /dev/stdout is written through" cmp -s nobody-stdout.png "$tmp/want.png"
fi
finish
