# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# Helpers for end-to-end runs of a real program in the simulated receiver.
# Sourced with the program's path and a fresh folder for the receiver's root.
set -u
prog=$1
root=$2
simrx=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools/sim" && pwd)/simrx
fb=$root/dev/fb0
suite=e2e
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

"$simrx" -c || { echo "skipped: the simulated receiver cannot run here"; exit 77; }
rm -rf "$root"
mkdir -p "$root"

# Pixel words in the frame-buffer file are in the program's own byte order.
endian=little
[ "$(od -An -tx1 -j5 -N1 "$prog" | tr -d ' ')" != 02 ] || endian=big

sim() { "$simrx" -r "$root" "$@"; }
# (strings(1) may join the version to printable bytes before it, as in splash)
check "$(basename "$prog") holds its version for strings(1) to find" eval 'strings "$prog" | grep -q "rxtools [0-9][0-9.]*$"'

# refused_devices [ARG...]: the program, with ARG..., on devices it cannot
# draw on, one a row: what is at the device's path (none, a file one byte
# short of a frame, a FIFO) | the report, a pattern. It exits 1, says the
# report, and leaves the device as it was.
refused_devices() {
    local what make report said
    while IFS='|' read -r what make report; do
        rm -f "$fb" "$root/short"
        eval "$make"
        sim -n "$prog" "$@" >"$root/out" 2>"$root/err"
        status=$? said=$(cat "$root/err") report=$(eval "echo \"$report\"")
        check "$what: exits 1 ($status), saying \"$report\"" eval '[ $status -eq 1 ] && [[ $said =~ ^$report$ ]]'
        check "$what: the device is left as it was" eval 'if [ -e "$root/short" ]; then cmp -s "$fb" "$root/short"
            else [ ! -e "$fb" ] || [ -p "$fb" ]; fi'
    done <<'TABLE'
no device||mmap: .*
a device one byte short of a frame|tr '\0' A < <(head -c 1658879 /dev/zero) >"$fb" && cp "$fb" "$root/short"|mmap: $(errtext ENXIO)
a FIFO|mkfifo "$fb"|mmap: $(errtext ENODEV)
TABLE
    rm -f "$fb"
}

# errtext NAME: the text of that error in the C library the program is linked
# with (glibc and musl word some errors differently).
errtext() { "$simrx" -n -r "$root" "$(dirname "$(realpath "$prog")")/../tests/errtext" "$@"; }

# word INDEX [FILE]: the pixel word at that index, as eight hex digits.
word() { od -An -tx4 --endian="$endian" -j $(($1 * 4)) -N4 "${2:-$fb}" | tr -d ' '; }

# pixel X FIELD_LINE FIELD [FILE]
pixel() { word $(($3 * 207360 + $2 * 720 + $1)) "${4:-}"; }

# inject CALL PATTERN ERROR PROGRAM [ARG...]: runs the program (already in
# /opt/bin) in the simulated receiver under strace, with the first CALL whose
# trace line matches PATTERN (an ERE, on a normal run's trace) failing with
# ERROR (or returning what retval=N says), and $also_inject (strace's inject=), if set,
# from the same screen as the normal run; its output and messages go
# to $root/out and $root/err, and it returns the program's status. 77 when strace cannot watch the program (a
# MIPS program runs inside qemu-mips) or is missing.
inject() {
    local call=$1 pattern=$2 error=error=$3 k
    case $3 in retval=*) error=$3 ;; esac
    shift 3
    [ "$endian" = little ] && command -v strace >/dev/null || return 77
    # LeakSanitizer cannot run under strace (the sanitizer build).
    local asan=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    cp "$fb" "$root/screen.before"
    ASAN_OPTIONS=$asan sim /usr/bin/strace -o /tmp/normal.trace -e trace="$call" "$@" >/dev/null 2>&1
    cp "$root/screen.before" "$fb"
    # The occurrence among the call's own lines (signals and the exit have lines too).
    k=$(grep -E "^$call\(" "$root/tmp/normal.trace" | grep -n -m1 -E "$pattern" | cut -d: -f1)
    [ -n "$k" ] || { echo "no $call matching $pattern in the normal run" >"$root/err"; return 125; }
    ASAN_OPTIONS=$asan sim /usr/bin/strace -o /tmp/injected.trace -e trace="$call${also_inject:+,${also_inject%%:*}}" \
        -e inject="$call:$error:when=$k" ${also_inject:+-e inject="$also_inject"} "$@" >"$root/out" 2>"$root/err"
}
