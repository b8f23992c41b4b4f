#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The README and the docs as a newcomer meets them: a fresh clone, then every
# shell block of the README and of docs/ in the order they stand (the docs
# in the order the README's "Read on" lists them), each as the account its
# marker names. Each account works in one terminal of its own: what a block
# exports, the folder it ends in and its umask carry over to that account's
# next block. The markers, on the line before a block:
#   <!-- run as root -->       root, in a fresh clone of the tree named rxtools
#   <!-- run as user -->       a new account with a home, in its clone ~/rxtools
#   <!-- run as nobody -->     nobody (home /nonexistent), in its clone under /tmp
#   <!-- run on the box -->    the emulated receiver's shell: a file's box
#                              blocks run one after the other in one boot
#   <!-- not run: REASON -->   named here, and counted as skipped
# A run marker may name the script that checks more than the block's output
# (", checked by SCRIPT"): after the block, "bash SCRIPT NAME" in the same
# terminal; on the box, "sh SCRIPT NAME.sh" in the block's place, whose
# "ok:"/"FAILED:" lines count. A marker may name its block (": NAME"). A
# block after <!-- shows --> is what the block before it prints: its lines
# in order, "…" in a line standing for any text, a line of "…" alone for
# any lines. A shell block without a marker fails the run.
# The whole run is in a mount namespace of its own, with /etc, /home and
# /var/cache overlaid, so that the accounts and homes the blocks make, and
# whatever they might leave in /var/cache, leave nothing on the machine.
# Needs root (77 without).
#   tests/docs.sh [FILE...]     default: the README and every doc it lists
set -u
suite=docs
. "$(dirname "$0")/lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "skipped: the documents' accounts need root to be made"; exit 77; }
for t in unshare mount setpriv useradd; do
    command -v $t >/dev/null || { echo "skipped: $t is missing"; exit 77; }
done
on_overlaid_machine /etc /home /var/cache -- "$@" || { echo "skipped: no overlay can be mounted here"; exit 77; }
work=$overlaid/work
mkdir "$work" && chmod 755 "$overlaid" "$work"
newcomer=rxnewcomer
# Each block runs in a session of its own ($session), stopped whole if this
# run is: first asked (a build from source cleans up after itself), then
# killed.
session=
stop_session() {
    [ -n "$session" ] || return 0
    pkill -TERM -s "$session" && sleep 2
    pkill -KILL -s "$session"
    session=
}
trap 'stop_session; pkill -KILL -u "$newcomer" 2>/dev/null; rm -rf "$overlaid"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
useradd -m -s /bin/bash "$newcomer" || exit 1

# The documents, in order: the README, then those its "Read on" names.
if [ $# -eq 0 ]; then
    # shellcheck disable=SC2046 # the documents' names, a word each
    set -- README.md $(sed -n '/^## Read on/,$p' "$top/README.md" | grep -o '(docs/[a-z-]*\.md)' | tr -d '()')
fi

# The clones: root's from this tree as it stands; the others copies of it,
# each its owner's (git works only in a clone of one's own).
git clone -q "$top" "$work/rxtools" && copy_tree "$work/rxtools" || exit 1
home=$(getent passwd $newcomer | cut -d: -f6)
cp -a "$work/rxtools" "$home/rxtools" && chown -R $newcomer: "$home/rxtools"
mkdir -p "$work/nobody" && cp -a "$work/rxtools" "$work/nobody/rxtools" && chown -R nobody: "$work/nobody"

# blocks FILE: each block of the file as NUMBER, MARKER and LINE on a line of
# $work/blocks, its text in $work/block-NUMBER.
blocks() {
    awk -v out="$work/block-" -v file="$1" -v list="$work/blocks" '
        /^<!-- (run (as [a-z]+|on the box)(, checked by [^:>]*)?|not run|shows)(: [^>]*)? -->$/ { marker = $0; sub(/^<!-- /, "", marker); sub(/ -->$/, "", marker); at = NR; next }
        /^```/ && !inside {
            inside = 1; n++; kind = substr($0, 4); body = out n
            if (marker == "" && kind == "sh") marker = "unmarked"
            if (marker != "") printf "%d\t%s\t%s:%d\n", n, marker, file, NR >> list
            printf "" > body; marker = ""; next
        }
        /^```/ && inside { inside = 0; close(body); next }
        inside { print > body }
        !/^[[:space:]]*$/ { marker = "" }' "$top/$1"
}

# account WHO: $account, what runs a command as that account would from a
# fresh login: its own home and a plain PATH (root keeps RX_CACHE, where the
# suite's builds already are).
account() {
    case $1 in
        root) account=(env -i HOME=/root USER=root LOGNAME=root
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${RX_CACHE:+RX_CACHE=$RX_CACHE} TERM=dumb) ;;
        user) account=(setpriv --reuid="$newcomer" --regid="$newcomer" --init-groups env -i HOME="$home" USER="$newcomer"
            LOGNAME="$newcomer" PATH=/usr/local/bin:/usr/bin:/bin TERM=dumb) ;;
        nobody) account=(setpriv --reuid=nobody --regid=nogroup --init-groups env -i HOME=/nonexistent USER=nobody
            LOGNAME=nobody PATH=/usr/local/bin:/usr/bin:/bin TERM=dumb) ;;
    esac
}

# Each account's terminal: its exported variables, folder and umask, kept
# in $work/state-ACCOUNT between blocks.
declare -A start=([root]=$work/rxtools [user]=$home/rxtools [nobody]=$work/nobody/rxtools)
for who in root user nobody; do
    state=$work/state-$who
    mkdir -p "$state" && printf '%s\n' "${start[$who]}" >"$state/dir" && echo 0022 >"$state/umask" && : >"$state/env"
    [ $who = root ] || chown -R "$([ $who = user ] && echo $newcomer || echo nobody)" "$state"
done

# in_session COMMAND...: the command in a session of its own, waited for.
in_session() {
    local status
    setsid "$@" &
    session=$!
    wait $session
    status=$?
    stop_session # what it left running
    return $status
}

# run_block ACCOUNT NUMBER: the block in that account's terminal, under
# bash -e; its output in $work/said-NUMBER.
run_block() {
    local who=$1 n=$2 state=$work/state-$1
    chmod 644 "$work/block-$n"
    account "$who"
    # shellcheck disable=SC2016 # expanded in the account's shell
    in_session "${account[@]}" timeout -k 10 3600 bash -c '. "$1/env"; cd "$(cat "$1/dir")" && umask "$(cat "$1/umask")" || exit 1
        set -e; . "$2"; set +e
        declare -px | grep -Ev "^declare -[a-z-]* (BASHOPTS|SHELLOPTS|PWD|OLDPWD|SHLVL|_)=" >"$1/env"
        pwd >"$1/dir"; umask >"$1/umask"' sh "$state" "$work/block-$n" </dev/null >"$work/said-$n" 2>&1
}

# shows EXPECTED ACTUAL: the expected lines are the actual ones, in order.
shows() {
    perl -e 'open my $e, "<", $ARGV[0] or die; open my $a, "<", $ARGV[1] or die;
        my @e = map { s/\r?\n$//r } <$e>; my @a = map { s/\r?\n$//r } <$a>;
        sub fit { my ($i, $j) = @_;
            return $j == @a if $i == @e;
            if ($e[$i] eq "…") { for my $k ($j .. @a) { return 1 if fit($i + 1, $k) } return 0 }
            return 0 if $j == @a;
            my $re = join ".*", map { quotemeta } split /…/, $e[$i], -1;
            return $a[$j] =~ /^$re$/ && fit($i + 1, $j + 1) }
        exit(fit(0, 0) ? 0 : 1)' "$1" "$2"
}

# The box's blocks of a file, in one boot of the emulated receiver: each in
# a subshell of BusyBox's sh -e, its output between lines of its own.
box_blocks=()
run_box() {
    [ ${#box_blocks[@]} -gt 0 ] || return 0
    local script=$work/box.sh n files=() status
    : >"$script"
    for n in "${box_blocks[@]}"; do
        if [ -n "${checker[$n]:-}" ]; then
            files+=(-f "$work/block-$n:/tmp/docs/${name[$n]}.sh" -f "$top/${checker[$n]}:/tmp/docs/check-$n.sh")
            printf 'echo "=== block %s"; sh /tmp/docs/check-%s.sh /tmp/docs/%s.sh; echo "=== block %s: status $?"\n' \
                "$n" "$n" "${name[$n]}" "$n" >>"$script"
        else
            files+=(-f "$work/block-$n:/tmp/docs/block-$n.sh")
            printf 'echo "=== block %s"; (set -e; . /tmp/docs/block-%s.sh); echo "=== block %s: status $?"\n' "$n" "$n" "$n" >>"$script"
        fi
    done
    account root
    cd "$work/rxtools" || return 1
    in_session "${account[@]}" tools/vm/rxvm -s "$script" -o "$work/box.png" -t 600 "${files[@]}" </dev/null \
        >"$work/box.raw" 2>&1
    status=$?
    cd "$top" || return 1
    tr -d '\r' <"$work/box.raw" >"$work/box.console"
    if [ $status -eq 77 ]; then
        for n in "${box_blocks[@]}"; do echo "skipped: ${where[$n]} (on the box): $(grep '^rxvm: cannot boot' "$work/box.console")"; done
        box_blocks=()
        return 0
    fi
    for n in "${box_blocks[@]}"; do
        awk -v n="$n" '$0 == "=== block " n { on = 1; next } $0 ~ "^=== block " n ": status " { exit } on' \
            "$work/box.console" >"$work/said-$n"
        check "${where[$n]} runs on the box" grep -qx "=== block $n: status 0" "$work/box.console" ||
            { tail -20 "$work/said-$n"; [ $status -eq 0 ] || tail -5 "$work/box.console"; }
        [ -z "${checker[$n]:-}" ] || checks_from "$work/said-$n" "${where[$n]}: "
        [ -z "${shown[$n]:-}" ] || check "${where[$n]} shows what the text says" shows "$work/block-${shown[$n]}" "$work/said-$n"
    done
    box_blocks=()
}

declare -A where shown checker name
total=0
for file in "$@"; do
    [ -f "$top/$file" ] || { check "$file is there" false; continue; }
    : >"$work/blocks"
    rm -f "$work"/block-*
    blocks "$file"
    # Which block shows what the one before it printed.
    last=
    while IFS=$'\t' read -r n marker at; do
        where[$n]=$at
        [ "$marker" = shows ] && [ -n "$last" ] && shown[$last]=$n
        if [[ $marker == *", checked by "* ]]; then
            checker[$n]=${marker#*, checked by }
            checker[$n]=${checker[$n]%%:*}
        fi
        [[ $marker == *": "* ]] && name[$n]=${marker##*: }
        last=$n
    done <"$work/blocks"
    while IFS=$'\t' read -r n marker at; do
        total=$((total + 1))
        marker=${marker%%, checked by *}
        case ${marker%%:*} in
            shows) ;;
            unmarked) check "$at: a shell block has a marker" false ;;
            "not run") echo "skipped: $at: ${marker#*: }" ;;
            "run on the box") box_blocks+=("$n") ;;
            "run as root" | "run as user" | "run as nobody")
                who=${marker%%:*} who=${who#run as }
                run_block "$who" "$n"
                check "$at runs as $who" test $? -eq 0 || tail -20 "$work/said-$n"
                [ -z "${shown[$n]:-}" ] || check "$at shows what the text says" shows "$work/block-${shown[$n]}" "$work/said-$n" ||
                    { echo "--- it printed:"; tail -20 "$work/said-$n"; }
                [ -z "${checker[$n]:-}" ] && continue
                printf 'bash %q %q\n' "${checker[$n]}" "${name[$n]}" >"$work/block-$n.check"
                run_block "$who" "$n.check"
                check "$at is as ${checker[$n]} wants it" test $? -eq 0 || tail -20 "$work/said-$n.check"
                ;;
            *) check "$at: a known marker ($marker)" false ;;
        esac
    done <"$work/blocks"
    run_box
    unset shown where checker name
    declare -A where shown checker name
done
check "the documents hold blocks ($total)" test "$total" -gt 0
finish
