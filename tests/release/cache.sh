#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The source cache: in a fresh cache, a build stopped half way, or killed
# outright, leaves nothing behind, and a later build removes what builds
# killed with their watcher left; two builds of one entry at once make it
# once (the second waits for the first) and both print it; it is whole, and
# no temporary folder is left; a later call finds it without building; a
# lock file of another user's locks too; an account without a home is
# pointed at RX_CACHE. With no network, the release
# builds from a cache the fetch step filled, and an empty one is said.
#   tests/release/cache.sh
set -u
suite=cache
. "$(dirname "$0")/../lib.sh"
cache=$(mktemp -d) theirs=
pids=
trap 'kill $pids 2>/dev/null; rm -rf "$cache" "$theirs"' EXIT
sources() { RX_CACHE=$cache bash "$top/tools/sources.sh" musl; }

RX_CACHE=$cache bash "$top/tools/sources.sh" musl >/dev/null 2>"$cache/stopped.err" &
stopped=$!
wait_for 600 grep -q 'building musl' "$cache/stopped.err" 2>/dev/null
kill $stopped
wait $stopped
status=$?
left=$(cd "$cache" && find . -maxdepth 1 \( -name 'musl-*' -o -name '.musl-*' \) ! -name '*.lock')
check "a stopped build ends as one stopped by SIGTERM does ($status), leaving no entry nor its folder (${left:-nothing})" \
    test $status -eq 143 -a -z "$left"

# Killed outright, alone or with its whole process group (as timeout and a
# CI's end kill), no trap runs: its watcher stops the build's processes and
# removes its folder within seconds.
working() { for p in /proc/[0-9]*; do readlink "$p/cwd"; done 2>/dev/null | grep -c "^$cache/"; }
for target in '$killed' '-- -$killed'; do
    RX_CACHE=$cache setsid bash "$top/tools/sources.sh" musl >/dev/null 2>"$cache/killed.err" &
    killed=$!
    wait_for 600 eval 'grep -q "building musl" "$cache/killed.err" 2>/dev/null && [ "$(working)" -gt 0 ]'
    sleep 3 # well into the compiler's work
    entry=$(cd "$cache" && find . -maxdepth 1 -name '.musl-*' -printf '%f\n' | sed 's/^\.//; s/\.[^.]*$//')
    eval "kill -KILL $target"
    wait $killed 2>/dev/null
    # The watcher looks twice a second; the build itself would take longer.
    wait_for 40 eval '[ "$(working)" -eq 0 ] && [ -z "$(cd "$cache" && ls -d .musl-* 2>/dev/null)" ]'
    check "a build killed outright (kill -KILL $target) leaves no process ($(working) working in the cache) nor its folder" \
        test "$(working)" -eq 0 -a -z "$(cd "$cache" && ls -d .musl-* 2>/dev/null)"
done

# What builds killed with their watcher left: the next build removes the
# folders whose entry's lock nobody holds, and leaves a build under way. Of
# what still runs there it stops the process group the build wrote down,
# and nothing else.
mkdir "$cache/.$entry.AAAAAA" "$cache/.other-1-0.BBBBBB" "$cache/.held-1-0.CCCCCC"
(exec 7>>"$cache/held-1-0.lock" && flock 7 && exec sleep 600) >/dev/null 2>&1 &
holder=$!
(cd "$cache/.other-1-0.BBBBBB" && exec sleep 600) >/dev/null 2>&1 &
bystander=$!
setsid sleep 600 >/dev/null 2>&1 &
builder=$!
disown $builder
pids="$holder $bystander $builder"
echo $builder >"$cache/.$entry.AAAAAA/.group"
running() { grep -q '^State:.*[RSD]' "/proc/$1/status" 2>/dev/null; }

sources >"$cache/first.out" 2>"$cache/first.err" &
first=$!
sleep 1
sources >"$cache/second.out" 2>"$cache/second.err"
second=$?
wait $first
check "two builds at once both end with status 0 and print the same entry" test $? -eq 0 -a $second -eq 0 -a \
    -s "$cache/first.out" -a "$(cat "$cache/first.out")" = "$(cat "$cache/second.out")"
check "the second waited for the first, and the entry was built once" eval 'grep -q "waiting for another build" "$cache/second.err" &&
    [ "$(cat "$cache/first.err" "$cache/second.err" | grep -c "building musl")" -eq 1 ]'
prefix=$(cat "$cache/first.out")
check "the entry is whole, and no temporary folder is left" test -f "$prefix/lib/libc.a" -a -f "$prefix/include/stdio.h" -a \
    -f "$prefix/COPYRIGHT" -a -z "$(cd "$cache" && ls -d .musl-* 2>/dev/null)"
check "what killed builds left is gone, a build under way is not" \
    test ! -e "$cache/.other-1-0.BBBBBB" -a -d "$cache/.held-1-0.CCCCCC"
check "the build's own process group was stopped, a process working there that it did not start was not" \
    eval '! running $builder && running $bystander'
kill $holder
sources >"$cache/third.out" 2>"$cache/third.err"
check "a later call finds it without building" test "$(cat "$cache/third.out")" = "$prefix" -a ! -s "$cache/third.err"

# A lock file another user made (a cache folder two accounts write): it is
# only read, so it locks as well, and the build goes on.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    theirs=$(mktemp -d) && chmod 755 "$theirs" && mkdir "$theirs/cache" && chown 65534 "$theirs/cache"
    lock=$theirs/cache/$entry.lock
    : >"$lock" && chmod 644 "$lock"
    setpriv --reuid=65534 --regid=65534 --clear-groups env RX_CACHE="$theirs/cache" bash "$top/tools/sources.sh" musl \
        >/dev/null 2>"$theirs/err" &
    user=$!
    wait_for 600 eval 'grep -q "building musl" "$theirs/err" 2>/dev/null || ! kill -0 $user 2>/dev/null'
    kill $user 2>/dev/null
    wait $user
    check "another user's lock file locks, and the build goes on: $(head -3 "$theirs/err")" grep -q "^sources: building musl" "$theirs/err"
    # An account without a home (nobody's is /nonexistent), or whose RX_CACHE
    # cannot be made, is pointed at RX_CACHE.
    for given in "" "$theirs/none/cache"; do
        setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME=/nonexistent PATH="$PATH" ${given:+RX_CACHE=$given} \
            bash "$top/tools/sources.sh" musl >/dev/null 2>"$theirs/err"
        check "a cache that cannot be made (${given:-in the home}) is said: $(cat "$theirs/err")" \
            grep -q "^sources: cannot make the cache folder ${given:-/nonexistent/.cache/rxtools}; set RX_CACHE to a folder you may write" "$theirs/err"
    done
fi

# With no network: from the cache that the fetch step filled, the release
# configures and builds in new folders, by its preset and by its toolchain
# file as a firmware build gives it; from an empty cache the configure stops
# with one message, which names the fetch step.
if unshare -n true 2>/dev/null; then
    bash "$top/tools/sources.sh" fetch >/dev/null
    offline() { (cd "$top" && unshare -n env "$@") >"$cache/offline.log" 2>&1; }
    for how in "--preset receiver" "-S . -DCMAKE_TOOLCHAIN_FILE=$top/cmake/mips-linux-musl.cmake"; do
        check "offline, the release builds from the filled cache ($how)" offline sh -c 'cmake $1 -B "$2/b" &&
            cmake --build "$2/b" -j 2 --target verdump && rm -rf "$2/b"' sh "$how" "$cache" || tail -5 "$cache/offline.log"
    done
    offline RX_CACHE="$cache/empty" cmake --preset receiver -B "$cache/none"
    check "offline, an empty cache stops the configure ($?) with one message, naming the fetch step" eval '
        [ "$(grep -c "Error" "$cache/offline.log")" -eq 1 ] && tr -s " \n" "  " <"$cache/offline.log" |
        grep -q "the source of musl .* is not in the cache.*run: bash tools/sources.sh fetch"' || cat "$cache/offline.log"
fi
finish
