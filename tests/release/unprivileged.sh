# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# Without root: an ordinary user without a home (nobody, home /nonexistent)
# and without RX_CACHE is pointed at RX_CACHE, and so is one whose RX_CACHE
# cannot be made. (The README's Quick start as that user is run by
# tests/docs.sh.) Needs root to become that user; skips (77) where it is not
# root.
#   tests/release/unprivileged.sh
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
suite=unprivileged
. "$top/tests/lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "skipped: run as root to test as an ordinary user"; exit 77; }
user=65534
home=$(getent passwd $user | cut -d: -f6)
scratch
chmod 755 "$tmp"
as_user() {
    setpriv --reuid=$user --regid=$user --init-groups \
        env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin "$@"
}
as_user bash -c 'RX_CACHE=$1 bash "$2" musl' sh "$tmp/none/cache" "$top/tools/sources.sh" >"$tmp/none.log" 2>&1
check "a cache that cannot be made: the user is pointed at RX_CACHE" \
    grep -q "^sources: cannot make the cache folder $tmp/none/cache; set RX_CACHE to a folder you may write" "$tmp/none.log"
as_user bash "$top/tools/sources.sh" musl >"$tmp/home.log" 2>&1
check "nor without a cache of one's own ($home)" grep -q "set RX_CACHE to a folder you may write" "$tmp/home.log"
finish
