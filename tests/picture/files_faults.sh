# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The files the picture tools leave when the disk refuses the write: a full
# disk, a file size limit, the calls that make a replacement lasting failing.
#   tests/picture/files_faults.sh TOOLS-FOLDER
. "$(dirname "$0")/tools_lib.sh"
suite=files-faults
files_setup
# A full disk, or a file size limit: the old file stays as it was, no
# temporary file is left, and the status says it failed.
for run in "picenc $tmp/ours.png $tmp/out/pic_data.cpp" "fbshot -b $tmp/noise.fb $tmp/out/screen.png" \
    "paintpic -m $tmp/ours.words $tmp/out/screen.fb"; do
    # shellcheck disable=SC2086 # the command is words
    (ulimit -f 8 && "$bin/"$run) >/dev/null 2>"$tmp/err"
    status=$?
    check "${run%% *} over a file size limit fails (status $status): $(cat "$tmp/err")" \
        eval "[ $status -eq 1 ] && grep -q 'File too large' '$tmp/err'"
done
check "the files they would have replaced are as they were" diff -r "$tmp/before" "$tmp/out"
# The calls that make a replacement lasting, failing (strace's fault
# injection): faults (a word each) | status | what fbshot says | the file
# after, old or new (no message where none is said). A folder that refuses the temporary
# file (full, read-only, or not the user's to write) is named.
# the temporary file's open and the folder's, by their numbers among the calls of openat
# (and the close after the flush to the disk, among the calls of close)
calls=$(traced -o /dev/stdout -e trace=openat,fsync,close "$bin/fbshot" -b "$tmp/noise.fb" "$tmp/out/screen.png" 2>/dev/null)
beside=$(awk '/openat\(/ { n++ } /\/\.rx[0-9]*"/ { print n; exit }' <<<"$calls")
folder=$(awk '/openat\(/ { n++ } /O_DIRECTORY/ { print n; exit }' <<<"$calls")
closed=$(awk '/close\(/ { n++ } /fsync\(/ { f = 1 } f && /close\(/ { print n; exit }' <<<"$calls")
while IFS='|' read -r fault status said after; do
    cp "$tmp/before/screen.png" "$tmp/out/screen.png"
    faulted "$fault" "$bin/fbshot" -b "$tmp/noise.fb" "$tmp/out/screen.png" 2>"$tmp/err"
    got=$?
    [ "$after" = old ] && want=$tmp/before/screen.png || want=$tmp/noise.png
    check "fbshot with $fault: status $status, $after file, no temporary file: $(cat "$tmp/err")" \
        eval '[ $got -eq $status ] && if [ -z "$said" ]; then [ ! -s "$tmp/err" ]; else grep -q -- "$said" "$tmp/err"; fi &&
            cmp -s "$want" "$tmp/out/screen.png" && [ -z "$(ls -A "$tmp/out" | grep "^\.")" ]'
done <<TABLE
fsync:error=EIO:when=1|1|^fbshot: $tmp/out/screen.png: Input/output error$|old
rename,renameat,renameat2:error=EXDEV|1|^fbshot: $tmp/out/screen.png: Invalid cross-device link$|old
fsync:error=EIO:when=2|1|^fbshot: $tmp/out/screen.png: written, but its folder could not be synced: Input/output error$|new
fsync:error=EINVAL:when=2|0||new
openat:error=EMFILE:when=$folder|0||new
openat:error=EEXIST:when=$beside..$((beside + 998))|0||new
openat:error=EEXIST:when=$beside..$((beside + 999))|1|^fbshot: cannot make a new file in $tmp/out/: File exists$|old
openat:error=ENOSPC:when=$beside|1|^fbshot: cannot make a new file in $tmp/out/: No space left on device$|old
openat:error=EROFS:when=$beside|1|^fbshot: cannot make a new file in $tmp/out/: Read-only file system$|old
openat:error=EPERM:when=$beside|1|^fbshot: cannot make a new file in $tmp/out/: Operation not permitted$|old
close:error=EIO:when=$closed|1|^fbshot: $tmp/out/screen.png: Input/output error$|old
fsync:error=EIO:when=1 close:error=EBADF:when=$closed|1|^fbshot: $tmp/out/screen.png: Input/output error$|old
write:error=EIO:when=1|1|^fbshot: $tmp/out/screen.png: Input/output error$|old
TABLE
# picenc says the file is as it was only when not one byte of it changed:
# fault | what picenc says
while IFS='|' read -r fault said; do
    faulted "$fault" "$bin/picenc" "$tmp/ours.png" "$tmp/out/pic_data.cpp" >/dev/null 2>"$tmp/err"
    check "picenc with $fault says: $(cat "$tmp/err")" grep -qx -- "$said" "$tmp/err"
done <<TABLE
fsync:error=EIO:when=1|picenc: $tmp/out/pic_data.cpp: Input/output error; $tmp/out/pic_data.cpp is left as it was
fsync:error=EIO:when=2|picenc: $tmp/out/pic_data.cpp: written, but its folder could not be synced: Input/output error
TABLE
finish
