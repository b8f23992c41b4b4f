# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The picture tools as an ordinary user (as root only): a folder one may
# not write, or not read; a read-only file; a full disk; a file of another
# owner; setuid bits.
#   tests/picture/files_user.sh TOOLS-FOLDER
. "$(dirname "$0")/tools_lib.sh"
suite=files-user
files_setup
cd "$tmp/out" || exit 1
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
    # a copy the user can reach, wherever the build is
    cp "$bin/fbshot" "$tmp/fbshot" && chmod 755 "$tmp" "$tmp/out" "$tmp/fbshot"
    # What the user may not change is refused, and said: a folder that takes
    # no new file (named), one that may not be searched, a read-only file of
    # two names (both keep it).
    mkdir shut && head -c 100000 "$tmp/noise.fb" >shut/screen.png && chown 65534 shut/screen.png && chmod 755 shut
    mkdir -m 700 hidden && cp "$tmp/noise.png" hidden/screen.png
    mkdir ro && chown 65534 ro && cp "$tmp/noise.png" ro/one.png && ln ro/one.png ro/two.png && chmod 444 ro/one.png
    while IFS='|' read -r path said; do
        cp "$path" "$tmp/was"
        nobody "$tmp/fbshot" -b "$tmp/mips.fb" "$path" 2>"$tmp/err"
        got=$?
        check "$path is refused (status $got): $(cat "$tmp/err")" eval '[ $got -eq 1 ] && grep -qx -- "$said" "$tmp/err" &&
            cmp -s "$path" "$tmp/was" && [ -z "$(ls -A "$(dirname "$path")" | grep "^\.")" ]'
    done <<'TABLE'
shut/screen.png|fbshot: cannot make a new file in shut/: Permission denied
hidden/screen.png|fbshot: hidden/screen.png: Permission denied
ro/one.png|fbshot: ro/one.png: Permission denied
TABLE
    check "and the other name of the read-only file keeps it" cmp -s ro/two.png "$tmp/noise.png"
    # A file of another owner that the user's group may write, in the user's
    # folder: the new one is the user's, in the old one's group.
    mkdir mine && chown 65534 mine && cp "$tmp/before/screen.png" mine/screen.png && chown 0:100 mine/screen.png && chmod 664 mine/screen.png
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
    # A full disk where the file goes: said of that file, the old one kept,
    # no temporary file left.
    mkdir full
    if mount -t tmpfs -o size=65536,mode=755 rxfull full 2>/dev/null; then
        head -c 20000 /dev/urandom >full/file && chown 65534 full full/file && cp full/file "$tmp/was"
        nobody "$tmp/fbshot" -b "$tmp/noise.fb" full/file 2>"$tmp/err"
        got=$?
        kept=$(cmp -s full/file "$tmp/was" && ls -A full)
        umount full
        check "on a full disk: status 1 ($got), the old file kept ($kept): $(cat "$tmp/err")" \
            eval '[ $got -eq 1 ] && [ "$kept" = file ] && grep -qx "fbshot: full/file: .*No space left on device)*" "$tmp/err"'
    else
        echo "skipped: no small file system can be mounted here for a full disk"
    fi
    nobody bash -c '"$1" -b "$2" /dev/stdout 2>/dev/null | cat' sh "$tmp/fbshot" "$tmp/mips.fb" >nobody-stdout.png
    check "an ordinary user's /dev/stdout is written through" cmp -s nobody-stdout.png "$tmp/want.png"
fi
finish
