# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# What the picture tools replace, as cp does: a link's target, a file's
# mode and owner, a file of two names; a new file as any new one, under a
# name of 255 bytes too; a FIFO, /dev/stdout and /dev/fd written through,
# where the caller stands.
#   tests/picture/files_replace.sh TOOLS-FOLDER
. "$(dirname "$0")/tools_lib.sh"
suite=files-replace
files_setup
cd "$tmp/out" || exit 1
# What the tools replace, as cp treats it: a link's target (the link stays),
# the file's mode (and owner, as root).
cp "$tmp/before/screen.png" real.png && chmod 640 real.png && ln -s real.png link.png
[ "$(id -u)" -eq 0 ] && chown 65534:65534 real.png
"$bin/fbshot" -b "$tmp/mips.fb" link.png 2>/dev/null
check "a link's target is replaced, the link stays, the file keeps its mode ($(stat -c %a real.png))" \
    eval '[ -L link.png ] && cmp -s real.png "$tmp/want.png" && [ "$(stat -c %a real.png)" = 640 ]'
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
# A file of two names: the name given gets the picture, the other keeps the
# old content, as after sed -i.
cp "$tmp/noise.png" one.png && ln one.png two.png
"$bin/fbshot" -b "$tmp/mips.fb" one.png 2>/dev/null
check "a file of two names: the name given gets the picture, the other keeps the old" \
    eval 'cmp -s one.png "$tmp/want.png" && cmp -s two.png "$tmp/noise.png"'
# A name of 255 bytes, the most a name may have, takes the picture as cp would.
long=$(printf '%0251d.png' 0)
"$bin/fbshot" -b "$tmp/mips.fb" "$long" 2>"$tmp/err"
check "a name of 255 bytes: $(cat "$tmp/err")" cmp -s "$long" "$tmp/want.png"
rm -f "$long"
# A new file takes the folder's default ACL, as any new file does.
mkdir acl
if setfacl -d -m u:65534:r acl 2>/dev/null; then
    "$bin/fbshot" -b "$tmp/mips.fb" acl/new.png 2>/dev/null
    check "a new file takes the folder's default ACL" eval 'getfacl -cn acl/new.png | grep -qx "user:65534:r--"'
else
    echo "skipped: this file system keeps no ACLs ($tmp)"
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
for out in /dev/stdout /proc/self/fd/1 /proc/thread-self/fd/1; do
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
check "and no temporary file is left" test -z "$(find . -maxdepth 1 -name '.*' ! -name .)"
# A temporary name someone else's file has is passed over, that file left as
# it was: the tool, process 1 of a namespace of its own, tries .rx1 first.
if unshare --pid --fork true 2>/dev/null; then
    mkdir taken && echo theirs >taken/.rx1 && cp "$tmp/noise.png" taken/screen.png
    unshare --pid --fork "$bin/fbshot" -b "$tmp/mips.fb" taken/screen.png 2>/dev/null
    check "a temporary name that is taken is passed over, its file kept" \
        eval '[ "$(cat taken/.rx1)" = theirs ] && cmp -s taken/screen.png "$tmp/want.png"'
fi
finish
