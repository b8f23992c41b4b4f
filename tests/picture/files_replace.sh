# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# What the picture tools replace, as cp does: a link's target, a file's
# mode and owner, its extended attributes and ACL, a file of two names; a
# FIFO, /dev/stdout and /dev/fd written through, where the caller stands.
#   tests/picture/files_replace.sh TOOLS-FOLDER
. "$(dirname "$0")/tools_lib.sh"
suite=files-replace
files_setup
cd "$tmp/out" || exit 1
# What the tools replace, as cp treats it: a link's target (the link stays),
# the file's mode (and owner, as root); a FIFO and an open file of /proc
# (what /dev/stdout is) written straight through; a file the user may write
# in a folder they may not, written in place; and a tool stopped half way
# leaves no temporary file.
cp "$tmp/before/screen.png" real.png && chmod 640 real.png && ln -s real.png link.png
[ "$(id -u)" -eq 0 ] && chown 65534:65534 real.png
"$bin/fbshot" -b "$tmp/mips.fb" link.png 2>/dev/null
check "a link's target is replaced and the link stays" eval '[ -L link.png ] && cmp -s real.png "$tmp/want.png"'
check "the file keeps its mode ($(stat -c %a real.png))" test "$(stat -c %a real.png)" = 640
# A new file takes the mode the umask leaves of 666: umask | mode
while IFS='|' read -r mask mode; do
    rm -f new.png
    (umask "$mask" && "$bin/fbshot" -b "$tmp/mips.fb" new.png 2>/dev/null)
    check "a new file under umask $mask is $mode ($(stat -c %a new.png))" test "$(stat -c %a new.png)" = "$mode"
done <<'TABLE'
022|644
002|664
TABLE
[ "$(id -u)" -eq 0 ] && check "and its owner ($(stat -c %u real.png))" test "$(stat -c %u real.png)" = 65534
# Links as the system follows them: how they are made | the path given | the
# file that gets the picture, or "refused" (no file gets it)
while IFS='|' read -r made path file; do
    rm -rf links && mkdir -p links/sub && (cd links && eval "$made")
    inode=$(stat -c %i "links/$file" 2>/dev/null)
    "$bin/fbshot" -b "$tmp/mips.fb" "links/$path" 2>"$tmp/err"
    got=$?
    if [ "$file" = refused ]; then
        check "$path, $made: refused: $(cat "$tmp/err")" eval '[ $got -eq 1 ] && grep -q "links/$path: Too many levels of symbolic links" "$tmp/err" &&
            [ -z "$(find links -type f -size +0)" ]'
    else
        check "$path, $made: $file is replaced by the picture, the link stays" eval 'cmp -s "links/$file" "$tmp/want.png" &&
            [ "$(stat -c %i "links/$file")" != "$inode" ] && [ -L "links/$path" ]'
    fi
done <<'TABLE'
ln -s ../real.png sub/link.png; : >real.png|sub/link.png|real.png
ln -s "$PWD/real.png" sub/link.png; : >real.png|sub/link.png|real.png
ln -s link2.png link.png; ln -s sub/real.png link2.png; : >sub/real.png|link.png|sub/real.png
ln -s sub/longer-name.png link.png; ln -s r.png sub/longer-name.png; : >sub/r.png|link.png|sub/r.png
for i in $(seq 40); do ln -s l$i l$((i - 1)); done; : >l40|l0|l40
for i in $(seq 41); do ln -s l$i l$((i - 1)); done; : >l41|l0|refused
ln -s b a; ln -s a b|a|refused
TABLE
# A file of two names is written in place, so that both show the picture;
# and one stopped while its bytes go in is whole all the same.
cp "$tmp/noise.png" one.png && ln one.png two.png
"$bin/fbshot" -b "$tmp/mips.fb" one.png 2>/dev/null
check "a file of two names is written in place: both show the picture" \
    eval 'cmp -s two.png "$tmp/want.png" && [ "$(stat -c %i one.png)" = "$(stat -c %i two.png)" ]'
second=$(traced -o /dev/stdout -e trace=openat,write "$bin/fbshot" -b "$tmp/noise.fb" one.png 2>/dev/null |
    awk '/^[0-9]+ +write\(/ { n++ } /openat\(.*"one\.png", O_WRONLY\|O_CLOEXEC\)/ { print n + 2; exit }')
cp "$tmp/want.png" one.png
faulted write:signal=TERM:when=$second "$bin/fbshot" -b "$tmp/noise.fb" one.png 2>/dev/null
got=$?
check "SIGTERM in its second block's write: the picture is written whole, then the tool dies of it ($got)" \
    eval '[ $got -eq 143 ] && cmp -s two.png "$tmp/noise.png"'
# Its extended attributes (its ACL among them) go with a replaced file; one
# the file system refuses is dropped, and said.
cp "$tmp/before/screen.png" marked.png
if setfattr -n user.mark -v kept marked.png 2>/dev/null && setfacl -m u:65534:r marked.png 2>/dev/null; then
    setfattr -n user.one -v k marked.png && setfattr -n user.empty marked.png # values of one byte and of none
    "$bin/fbshot" -b "$tmp/mips.fb" marked.png 2>"$tmp/err"
    check "a file's extended attributes and ACL are kept: $(cat "$tmp/err")" eval '[ ! -s "$tmp/err" ] &&
        [ "$(getfattr --only-values -n user.mark marked.png)" = kept ] && getfacl -cn marked.png | grep -qx "user:65534:r--" &&
        [ "$(getfattr --only-values -n user.one marked.png)" = k ] && [ "$(getfattr --only-values -n user.empty marked.png | wc -c)" = 0 ]'
    # fault | what fbshot says (- for nothing) as it writes the picture
    while IFS='|' read -r fault said; do
        faulted "$fault" "$bin/fbshot" -b "$tmp/noise.fb" marked.png 2>"$tmp/err"
        got=$?
        check "with $fault the picture is written (status $got), $(head -1 "$tmp/err")" eval '[ $got -eq 0 ] &&
            cmp -s marked.png "$tmp/noise.png" && if [ "$said" = - ]; then [ ! -s "$tmp/err" ]; else grep -qx "$said" "$tmp/err"; fi'
        setfattr -n user.mark -v kept marked.png
    done <<'TABLE'
fsetxattr:error=EOPNOTSUPP|fbshot: marked.png: the attribute user.mark was dropped: Operation not supported
listxattr:error=EIO|fbshot: marked.png: its extended attributes were dropped: Input/output error
listxattr:error=EOPNOTSUPP|-
TABLE
else
    echo "skipped: this file system keeps no extended attributes or ACLs ($tmp)"
fi
# The most extended attributes a file may have, kept: 256 names of 255 bytes
# (a list of 65,536), one value of 65,536 bytes (a tmpfs keeps them, ext4 not).
mkdir most
if mount -t tmpfs -o size=1m rxmost most 2>/dev/null && cp "$tmp/before/screen.png" most/screen.png &&
    { echo "# file: most/screen.png"; for i in $(seq 255); do printf 'user.%0250d=0x6b\n' "$i"; done
        printf 'user.%0250d=0x%0131072d\n' 256 0; } | setfattr --restore=- 2>/dev/null; then
    getfattr -d -e hex most/screen.png >"$tmp/most.before"
    "$bin/fbshot" -b "$tmp/mips.fb" most/screen.png 2>"$tmp/err"
    kept=$(getfattr -d -e hex most/screen.png | cmp -s - "$tmp/most.before"; echo $?)
    umount most
    check "the most attributes a file may have are kept ($kept): $(cat "$tmp/err")" eval '[ $kept -eq 0 ] && [ ! -s "$tmp/err" ]'
else
    umount most 2>/dev/null
    echo "skipped: no tmpfs that keeps user attributes (Linux 6.6 and later, as root) for the most attributes"
fi
# A FIFO is written through, whenever its reader comes and however slowly
# it reads: the reader | what it is (standard input open for writing too,
# as a terminal's is)
mkfifo fifo
while IFS='|' read -r reader what; do
    rm -f from-fifo.png
    timeout 10 bash -c "$reader" >from-fifo.png & # (ended, should the tool never open the FIFO)
    "$bin/fbshot" -b "$tmp/mips.fb" fifo 2>"$tmp/err" 0<>"$tmp/stdin"
    got=$?
    wait
    check "a FIFO is written through to $what (status $got)" eval '[ $got -eq 0 ] && [ -p fifo ] && cmp -s from-fifo.png "$tmp/want.png"'
done <<'TABLE'
cat fifo|a reader at once
sleep 1; cat fifo|a reader that comes a second late
perl -e 'while (sysread STDIN, $b, 512) { print $b; select undef, undef, undef, 0.002 }' <fifo|a reader of 512 bytes at a time
TABLE
ln -s /proc/self/fd/1 to-stdout
"$bin/fbshot" -b "$tmp/mips.fb" to-stdout 2>/dev/null | cat >from-stdout.png
check "an open file of /proc is written through (a pipe here)" eval '[ -L to-stdout ] && cmp -s from-stdout.png "$tmp/want.png"'
faulted fcntl:error=EBADF:when=1..2 "$bin/fbshot" -b "$tmp/mips.fb" to-stdout >/dev/null 2>"$tmp/err"
got=$?
check "and a stream that cannot be made of it is said ($(cat "$tmp/err"))" \
    eval '[ $got -eq 1 ] && grep -qx "fbshot: to-stdout: Bad file descriptor" "$tmp/err"'
# The tool's own standard output, named by /dev/fd at any hop, is written
# from where its caller stands: what the caller wrote before and after stays.
ln -s /dev/fd/1 to-fd
for out in /dev/fd/1 to-fd /dev/fd/9; do
    { echo header; "$bin/fbshot" -b "$tmp/mips.fb" $out 9>&1; echo footer; } >framed 2>/dev/null
    check "$out: the caller's output before and after the picture stays" cmp -s framed <(echo header; cat "$tmp/want.png"; echo footer)
done
{ echo header; head -c 100000 /dev/urandom; } >framed-in # and its standard input, open for writing too
{ dd bs=7 count=1 of=/dev/null 2>/dev/null && "$bin/fbshot" -b "$tmp/mips.fb" /dev/stdin; } 0<>framed-in 2>/dev/null
check "/dev/stdin: the caller's input before the picture stays, the rest is cut" cmp -s framed-in <(echo header; cat "$tmp/want.png")
for out in /dev/stdout /proc/self/fd/1; do
    head -c 3000000 /dev/urandom >long.png
    inode=$(stat -c %i long.png)
    "$bin/fbshot" -b "$tmp/mips.fb" $out 1<>long.png 2>"$tmp/err"
    got=$?
    check "a longer file open as standard output, named $out, is emptied and written through (status $got)" \
        eval '[ $got -eq 0 ] && [ ! -s "$tmp/err" ] && cmp -s long.png "$tmp/want.png" && [ "$(stat -c %i long.png)" = "$inode" ]'
done
# Another process's descriptor, named in /proc, is its file, opened anew and
# emptied, though the tool has a descriptor of that number of its own.
head -c 3000000 /dev/urandom >theirs.png
exec 7<theirs.png
"$bin/fbshot" -b "$tmp/mips.fb" /proc/$BASHPID/fd/7 7>mine.png 2>/dev/null
exec 7<&-
check "another process's descriptor in /proc is its file, emptied and written" \
    eval 'cmp -s theirs.png "$tmp/want.png" && [ ! -s mine.png ]'
"$bin/fbshot" -b "$tmp/mips.fb" /dev/stdout >&- 2>"$tmp/err"
got=$?
check "a closed standard output named /dev/stdout is said ($(cat "$tmp/err"))" \
    eval '[ $got -eq 1 ] && grep -qx "fbshot: /dev/stdout: No such file or directory" "$tmp/err"'
# With standard input closed, what the tools open takes its descriptor 0
# (the folder's too: both are flushed to the disk).
traced -o "$tmp/syncs" -e trace=fsync sh -c 'exec "$@" <&-' sh "$bin/fbshot" -b "$tmp/mips.fb" no-stdin.png 2>/dev/null
got=$?
check "with standard input closed, the file and its folder are flushed" test "$(grep -c '^[0-9]* *fsync(0)' "$tmp/syncs")" -eq 2
"$bin/fbshot" -b "$tmp/mips.fb" /dev/stdout <&- 2>/dev/null | cat >no-stdin-stdout.png
piped=${PIPESTATUS[0]}
check "with standard input closed, a file and a stream are written" \
    eval '[ $got -eq 0 ] && [ $piped -eq 0 ] && cmp -s no-stdin.png "$tmp/want.png" && cmp -s no-stdin-stdout.png "$tmp/want.png"'
"$bin/picenc" "$tmp/ours.png" /dev/stdout 2>/dev/null | grep -c '^constexpr std::uint32_t pic' >picenc.count
check "picenc writes /dev/stdout through" eval '[ -L /dev/stdout ] && [ "$(cat picenc.count)" = 1 ]'
check "and no temporary file is left" test -z "$(ls -A | grep '^\.')"
finish
