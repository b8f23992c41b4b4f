# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# A signal that ends a picture tool half way waits until its file is in
# place, whole, and no temporary file is left; then it ends the tool. One
# that the tool ignores (nohup) does nothing.
#   tests/picture/files_signals.sh TOOLS-FOLDER
. "$(dirname "$0")/tools_lib.sh"
suite=files-signals
files_setup
cd "$tmp/out" || exit 1
# held WHEN GLOB SIGNAL IGNORED COMMAND...: COMMAND held in its WHEN-th
# flush to the disk (strace delays it), with the signals IGNORED ignored as
# nohup leaves them, and sent SIGNAL once a temporary file GLOB is there; its
# status. SIGINT and SIGQUIT find it as a terminal's keys do, not ignored
# as a background job's.
held() {
    local when=$1 glob=$2 signal=$3 ignored=$4 tracer
    shift 4
    perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; $SIG{$_} = "IGNORE" for split " ", shift; exec @ARGV' "$ignored" \
        env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -o /dev/null -e inject=fsync:delay_enter=500000:when="$when" "$@" 2>/dev/null &
    tracer=$!
    wait_for 50 eval 'compgen -G "$glob" >/dev/null'
    pkill -"$signal" -P $tracer -x "$(basename "$1")"
    wait $tracer 2>/dev/null
}
for stop in TERM INT HUP QUIT USR1 USR2 ALRM PIPE XCPU VTALRM PROF; do
    rm -f stopped.png
    (ulimit -c 0 && held 1 '.rx*' $stop '' "$bin/fbshot" -b "$tmp/mips.fb" stopped.png)
    got=$?
    check "fbshot stopped by SIG$stop leaves no temporary file, the file whole, and dies of it ($got)" \
        eval '[ -z "$(ls -A | grep "^\.rx")" ] && cmp -s stopped.png "$tmp/want.png" && [ $got -eq $((128 + $(kill -l $stop))) ]'
done
# mkpictures stopped in its third picture, whose name is shorter than the
# second's, makes no fourth.
mkdir many
held 5 'many/.rx*' TERM '' "$bin/mkpictures" many
got=$?
check "mkpictures stopped in logo.png leaves no temporary file ($got): $(find many -mindepth 1 -printf '%f ')" \
    eval '[ -z "$(ls -A many | grep "^\.")" ] && [ "$(ls many | wc -l)" -eq 3 ] && [ $got -eq 143 ]'
# While a file is replaced, the new one is its owner's alone until it is in place.
cp "$tmp/before/screen.png" private.png && chmod 640 private.png
strace -o /dev/null -e inject=write:delay_enter=500000:when=1 "$bin/fbshot" -b "$tmp/mips.fb" private.png 2>/dev/null &
wait_for 50 eval 'compgen -G ".rx*" >/dev/null' && mode=$(stat -c %a .rx* 2>/dev/null)
wait $!
check "a file being replaced is its owner's alone (${mode:-no temporary file seen}), then keeps its mode" \
    eval '[ "${mode:-}" = 600 ] && [ "$(stat -c %a private.png)" = 640 ]'
# Under nohup, SIGHUP stays ignored and the picture is written.
held 1 '.rx*' HUP HUP "$bin/fbshot" -b "$tmp/mips.fb" kept.png
check "fbshot under nohup goes on after SIGHUP" cmp -s kept.png "$tmp/want.png"
finish
