# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# rxtools by itself, by names it is not, and with no arguments at all: its
# usage and status 2; by its own name with a program's name first, that program
# (whose usage, called without its command, names it as it was called).
#   multicall.sh RXTOOLS
set -u
rxtools=$(realpath "$1")
suite=multicall
. "$(dirname "$0")/../lib.sh"
scratch
ln -s "$rxtools" "$tmp/other"
ln -s "$rxtools" "$tmp/rxtools"
# A call in the scratch folder | status | what it says first (its name as
# called). Started with no arguments at all, Linux gives it an empty name.
while IFS='|' read -r call want says; do
    (cd "$tmp" && eval "$call") >/dev/null 2>"$tmp/err"
    status=$?
    check "$call: status $status, saying '$(head -1 "$tmp/err")'" \
        eval '[ $status -eq "$want" ] && [ "$(head -1 "$tmp/err")" = "$says" ]'
done <<'TABLE'
./rxtools|2|usage: rxtools runbar command | rxtools splash | rxtools verdump
./other|2|usage: rxtools runbar command | rxtools splash | rxtools verdump
./other runbar|2|usage: rxtools runbar command | rxtools splash | rxtools verdump
./rxtools rxtools|2|usage: rxtools runbar command | rxtools splash | rxtools verdump
./rxtools runbar|1|usage: runbar command
./rxtools ./runbar|1|usage: ./runbar command
perl -e 'exec { $ARGV[0] } ()' ./rxtools|2|usage: rxtools runbar command | rxtools splash | rxtools verdump
TABLE
(cd "$tmp" && ./rxtools) 2>"$tmp/err"
check "the usage is two lines" test "$(wc -l <"$tmp/err")" -eq 2 -a "$(sed -n 2p "$tmp/err")" = '  or a link named runbar, splash or verdump to it'
finish
