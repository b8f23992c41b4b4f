#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The mutation harness: measures how many plausible faults the fast suite
# catches. It plants one fault at a time (bench/mutants.pl lists them, every
# operator at every site, each site named by its file, function, operator,
# mutated line and N, the Nth such mutant of the function) in a copy of the
# tree, rebuilds what the tests it picks run, and runs only the tests that
# execute the mutated line, the one that caught it last time first, until
# one fails.
#   bench/mutate.sh [-j WORKERS] [-a | -r | -s] [--since REV] [PATH...]
#     (default: 2 workers, every folder it covers)
#   -a           every mutant run anew: no verdict of the last run kept
#   -r           only the last run's survivors and timeouts, after a test is added
#   -s           the last run's score again, after an equivalent is listed
#   --since REV  only the mutants of lines changed since REV (a git revision)
# Which test executes which line comes from a coverage build (the coverage
# preset, gcov): each GoogleTest case is a test of its own, and so is each
# other test of the native suite (a script; the programs it runs in the
# simulated receiver count too). The receiver's branch of the painter, and
# runbar's scan, also run the mips preset's unit tests and the cost meter's
# check; every test but rxtools' also runs under the sanitizers.
# A line gcov counts as code that no test runs survives without a run; a
# line it does not count as code (a constant, a declaration) is given the
# tests that run any line of its folder.
# Verdicts: killed (by TEST), survived, uncovered (a survivor no test runs),
# unbuilt (left out), timeout: a test ran past its limit (twice its
# unmutated time, and 5 s more); each is run once more alone at the end,
# from the test that hung on, and counts as killed only if it hangs again.
# A verdict is reused while the mutated function's text and the sources of
# the tests that ran on it are unchanged (its line may move).
# bench/mutation-equivalent.txt lists the mutants no input can tell apart,
# each keyed to its site with its reason; they are not run and are left out
# of the score, and an entry whose site is gone is reported as stale.
# Prints the score per folder, every survivor and timeout, and keeps the
# whole list in $RX_CACHE/mutation/last.tsv.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
export RX_FIRST_FAILURE=1 # a test script stops at its first failed check
export GTEST_FAIL_FAST=1 # and a run of GoogleTest cases at its first failed case
. "$top/tests/lib.sh"
usage() { echo "usage: bench/mutate.sh [-j WORKERS] [-a | -r | -s] [--since REV] [PATH...]" >&2; exit 2; }
workers=2 mode=all since='' keep=1
paths=()
while [ $# -gt 0 ]; do
    case $1 in
        -j) [ $# -ge 2 ] || usage; workers=$2; shift ;;
        -j*) workers=${1#-j} ;;
        -a) keep=0 ;;
        -r) mode=survivors ;;
        -s) mode=score ;;
        --since) [ $# -ge 2 ] || usage; since=$2; shift ;;
        --since=*) since=${1#--since=} ;;
        -*) usage ;;
        *) paths+=("$1") ;;
    esac
    shift
done
[[ $workers =~ ^[1-9][0-9]*$ ]] || usage
[ ${#paths[@]} -gt 0 ] || paths=(fb runbar splash verdump multicall tools/picture tools/sim/fbshot.cpp tools/sim/shot.cpp
    tools/sim/shot.hpp)
if [ -n "$since" ]; then
    git -C "$top" rev-parse --verify -q "$since^{commit}" >/dev/null || { echo "mutate: no revision $since" >&2; exit 2; }
fi
command -v ccache >/dev/null || { echo "mutate: ccache is missing (bash tools/deps.sh installs it)" >&2; exit 1; }
cache=${RX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rxtools}/mutation
mkdir -p "$cache/coverage" && touch "$cache/last.tsv" || exit 1
if [ $mode != all ] && [ ! -s "$cache/last.tsv" ]; then
    echo "mutate: no earlier run in $cache/last.tsv" >&2
    exit 1
fi
# One run at a time: the trees, the coverage and the list are kept in the cache.
if [ $mode != score ]; then
    exec 9>"$cache/.lock"
    flock -n 9 || { echo "mutate: another run holds $cache" >&2; exit 1; }
fi
work=$(mktemp -d)
pids=()
# Each worker is a process group of its own, stopped whole with its builds and tests.
progress=
stop_all() {
    local pid signal
    for signal in TERM KILL; do
        for pid in "${pids[@]}" $progress $(cat "$work"/timeout-* 2>/dev/null); do kill -$signal -- -"$pid" 2>/dev/null; done
        [ $signal = KILL ] || sleep 1
    done
}
# unmount_under PREFIX: what is mounted at a path that starts with PREFIX
# (a test stopped at its limit, or at its first failure, leaves its mounts).
unmount_under() {
    awk -v p="$1" 'index($2, p) == 1 { print $2 }' /proc/mounts | sort -r | xargs -r -n 1 umount -l
}
trap 'stop_all; wait; unmount_under /tmp/rxtest-$$-; rm -rf "$work" /tmp/rxcov-$$-* /tmp/rxtest-$$-*' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# A process of the coverage build given no folder of its own (the listing of
# a test program's cases) writes its counters under this run's, which goes
# with it.
export RX_COVERAGE_RUN=-$$-stray
SECONDS=0
# ccache's cache of the trees' objects, its paths relative to the trees
# (one tree's object serves another's), a mutant's files hashed by their
# text however new they are (the harness writes them just before a build).
export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$cache CCACHE_MAXSIZE=4G
export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime

# folder FILE: the folder a file's score counts in.
folder() {
    case $1 in
        tools/sim/*) echo fbshot ;;
        *) dirname "$1" ;;
    esac
}

# The mutants, numbered: ID FILE LINE FUNCTION DIGEST OPERATOR N TEXT.
files=$(cd "$top" && git ls-files -- "${paths[@]}" | grep -E '\.(cpp|hpp)$' | sort)
[ -n "$files" ] || { echo "mutate: no C++ file in ${paths[*]}" >&2; exit 2; }
# shellcheck disable=SC2086 # the files are words
(cd "$top" && perl bench/mutants.pl $files) | awk '{ print NR "\t" $0 }' >"$work/mutants.tsv"
cp "$work/mutants.tsv" "$work/sites.tsv" # every site the files have now
# site: the key of a mutant, in columns of the list: FILE FUNCTION OPERATOR N TEXT.
site_of_mutant='$2 "\t" $4 "\t" $6 "\t" $7 "\t" $8'
site_of_verdict='$1 "\t" $3 "\t" $5 "\t" $6 "\t" $11'
site_of_entry='$1 "\t" $2 "\t" $3 "\t" $4 "\t" $5'
equivalent=$top/bench/mutation-equivalent.txt

if [ -n "$since" ]; then
    # Only the lines changed since REV, by the diff's hunks (the lines as they are now).
    # shellcheck disable=SC2086
    # Fixed options, whatever the user's configuration says of prefixes and colour.
    git -C "$top" diff --no-color --no-ext-diff --no-relative --src-prefix=a/ --dst-prefix=b/ -U0 "$since" -- $files | awk '/^\+\+\+ b\// { f = substr($0, 7) }
        /^@@/ { split($3, a, ","); n = a[2] == "" ? 1 : a[2]; for (i = 0; i < n; i++) print f "\t" (substr(a[1], 2) + i) }' \
        >"$work/changed.tsv"
    awk -F'\t' 'NR == FNR { c[$1 "\t" $2] = 1; next } ($2 "\t" $3) in c' "$work/changed.tsv" "$work/mutants.tsv" \
        >"$work/picked.tsv"
    mv "$work/picked.tsv" "$work/mutants.tsv"
fi
if [ $mode = survivors ]; then
    # The last run's survivors and timeouts that are not listed as equivalent.
    awk -F'\t' "FILENAME == ARGV[1] { if (\$0 !~ /^#/) eq[$site_of_entry] = 1; next }
        FILENAME == ARGV[2] { if (\$7 ~ /^(survived|uncovered|timeout)\$/ && !(($site_of_verdict) in eq)) s[$site_of_verdict] = 1; next }
        ($site_of_mutant) in s" "$equivalent" "$cache/last.tsv" "$work/mutants.tsv" >"$work/picked.tsv"
    mv "$work/picked.tsv" "$work/mutants.tsv"
fi
total=$(wc -l <"$work/mutants.tsv")
[ $mode = score ] || echo "mutate: $total mutants in $(echo "$files" | wc -l) files, $workers workers"

# sync_tree TREE: the project's files into TREE, a file written anew only
# where it differs, so that what a last run built for it stays good.
sync_tree() {
    local f copy=$work/copy-${BASHPID}
    rm -rf "$copy" && mkdir "$copy" && copy_tree "$copy" || return 1
    (cd "$copy" && find . -type f) | while read -r f; do
        cmp -s "$copy/$f" "$1/$f" || { mkdir -p "$(dirname "$1/$f")" && cp "$copy/$f" "$1/$f"; } || return 1
    done
    rm -rf "$copy"
}

# sweep TREE: stops what a test left running of TREE's programs outside its
# process group and in its simulated receivers (in namespaces of their own,
# holding the test's output open after the test is stopped).
sweep() {
    local p
    while read -r p; do
        p=${p#/proc/}
        kill -9 "${p%/*}" 2>/dev/null
    done < <(find /proc -mindepth 2 -maxdepth 2 \( -name root -o -name exe \) -lname "$1/*" 2>/dev/null)
}

# limited TREE SECONDS COMMAND...: COMMAND, in TREE; past SECONDS it is
# stopped with what it left running there, and returns 124. Its temporary
# files go to a folder of its own (open to all: tests run tools as nobody),
# removed with what is mounted in it when it ends: a test stopped by a
# signal cleans up nothing, and a hung mutant may have written there until
# its limit.
limited() {
    local tree=$1 limit=$2 watchdog='' status said=$work/said-$BASHPID tmp
    shift 2
    tmp=$(mktemp -d "/tmp/rxtest-$$-XXXXXX") && chmod 1777 "$tmp" || return 1
    # (a GoogleTest case starts no simulated receiver; the map's two jobs
    # share their tree, $shared, where one's sweep would stop the other's test)
    [[ $1 == */tests/* ]] || [ -n "${shared:-}" ] || { (sleep "$limit" && sweep "$tree") 2>/dev/null & watchdog=$!; }
    # timeout runs in a process group of its own, which stopping the run
    # stops too (by the pid kept here)
    (cd "$tree" && TMPDIR=$tmp exec timeout -k 5 "$limit" "$@" >"$said" 2>&1) &
    local group=$!
    echo $group >"$work/timeout-$BASHPID"
    wait $group 2>/dev/null # a mutant's crash is the test's to tell
    status=$?
    # What the test left in its group: timeout ends when ctest does, and
    # ctest, stopped by its own limit, stops only the script it ran.
    kill -KILL -- -$group 2>/dev/null
    rm -f "$work/timeout-$BASHPID"
    if [ -n "$watchdog" ]; then
        pkill -P "$watchdog" 2>/dev/null; kill "$watchdog" 2>/dev/null
        wait "$watchdog" 2>/dev/null
        sweep "$tree"
    fi
    unmount_under "$tmp/"
    rm -rf "$tmp"
    [ $status -eq 137 ] && status=124 # killed after the limit's grace
    grep -q '^ *[0-9/]* *Test *#[0-9]*: .*\*\*\*Timeout' "$said" && status=124 # stopped by ctest's own limit
    return $status
}

# A test is PRESET:NAME, a GoogleTest case PRESET:BINARY/SUITE.CASE; the
# receiver's target_cost is the cost meter's check (bench/target_cost.sh).
# targets TEST...: what the tests run, to be built after a mutation.
targets() {
    local t name
    for t in "$@"; do
        name=${t#*:}
        case ${name%%/*} in
            runbar_e2e) echo runbar errtext ;;
            splash_e2e) echo splash errtext ;;
            verdump_e2e) echo verdump errtext ;;
            *_link_e2e) echo rxtools errtext ;;
            rxtools_usage) echo rxtools ;;
            runtime_deps) echo runbar splash verdump ;;
            pic_in_sync) echo picenc ;;
            worst_case_picture) echo picenc mkpictures ;;
            picenc_errors) echo picenc drawsplash mkpictures ;;
            tool_options | tool_files_*) echo picenc fbshot drawsplash paintpic mkpictures mksample ;;
            target_cost) echo scancost paintpic ;;
            *) echo "${name%%/*}" ;;
        esac
    done | tr ' ' '\n' | sort -u | tr '\n' ' '
}

# sources TEST: the files whose text is the test's: its cases' source or its
# script, what the scripts share and call (the simulated receiver, the
# message helper, the documents' blocks they take), and how ctest runs it.
sources() {
    local name=${1#*:}
    name=${name%%/*}
    echo tests/CMakeLists.txt
    case $name in
        encode_test) echo tests/picture/encode_test.cpp ;;
        *_test) echo "tests/unit/$name.cpp" ;;
        target_cost) echo bench/target_cost.sh bench/meter.cpp ;;
        *) awk -F'\t' -v n="$name" '$1 == n { print $2 }' "$cache/coverage/scripts.tsv"
            echo tests/lib.sh tests/e2e/lib.sh tests/picture/tools_lib.sh tests/picture/in_sync.sh tools/sim/simrx \
                tests/e2e/errtext.cpp README.md docs/*.md package/README.receiver.in ;;
    esac
}

# run_test TREE TEST LIMIT: the test, built, in TREE; 124 past the limit.
run_test() {
    local tree=$1 test=$2 limit=$3 preset=${2%%:*} name=${2#*:}
    case $name in
        target_cost) limited "$tree" "$limit" bash bench/target_cost.sh --check ;;
        */*) limited "$tree" "$limit" "build/$preset/tests/${name%%/*}" --gtest_filter="${name#*/}" --gtest_fail_fast ;;
        *) limited "$tree" "$limit" ctest --preset "$preset" -R "^$name\$" --timeout "$limit" ;;
    esac
}

# together TEST...: the tests, the GoogleTest cases of one program that
# follow each other joined into one run of it (PRESET:BINARY/CASE:CASE...).
together() {
    local t unit='' program='' p
    for t in "$@"; do
        p=
        [[ $t == */* ]] && p=${t%%/*}
        if [ -n "$p" ] && [ "$p" = "$program" ]; then
            unit+=":${t#*/}"
            continue
        fi
        [ -z "$unit" ] || echo "$unit"
        unit=$t program=$p
    done
    [ -z "$unit" ] || echo "$unit"
}

# failed UNIT SAID: the test of the unit that failed (the first failed
# case of a run of cases, as GoogleTest said it in SAID; else the unit).
failed() {
    local case
    if [[ $1 == */* ]]; then
        case=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$2" | head -1)
        [ -n "$case" ] && { echo "${1%%/*}/$case"; return; }
    fi
    echo "$1"
}

# build_for TREE TEST: what the test runs, built in TREE (the cost meter's
# check also runs the native tools that encode its pictures and count).
build_for() {
    if [ "${2#*:}" = target_cost ]; then
        build "$1" native picenc fbshot mkpictures meter || return 1
    fi
    # shellcheck disable=SC2046 # the targets are words
    build "$1" "${2%%:*}" $(targets "$2")
}

# build TREE PRESET TARGET...: the targets built in TREE.
build() {
    local tree=$1 preset=$2
    shift 2
    # shellcheck disable=SC2068 # the targets are words
    (cd "$tree" && cmake --build --preset "$preset" -j 1 --target $@ >/dev/null 2>&1)
}

# prepare TREE PRESET...: each preset configured and built whole in TREE,
# once a run. Ninja builds them: it finds what a mutant needs rebuilt in a
# few milliseconds, where make takes half a second. The workers' trees
# compile through ccache: a mutant's file compiled before, in any tree, is
# not compiled again (its object comes from $cache/ccache, by the text of
# the file and what it includes).
prepare() {
    local tree=$1 p log=$work/prepare-$BASHPID.log launcher
    shift
    for p in "$@"; do
        [ -e "$tree/build/$p/.built-$$" ] && continue
        launcher=ccache
        [ "$p" != coverage ] || launcher= # (gcov's notes stay the compiler's own)
        grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$tree/build/$p/CMakeCache.txt" 2>/dev/null || rm -rf "${tree:?}/build/$p"
        (cd "$tree" && rm -f build/"$p"/.built-* &&
            cmake --preset "$p" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=$launcher -DCMAKE_C_COMPILER_LAUNCHER=$launcher &&
            cmake --build --preset "$p" -j 1 &&
            : >"build/$p/.built-$$") >"$log" 2>&1 ||
            { tail -20 "$log" >&2; echo "mutate: cannot build the $p preset in $tree" >&2; return 1; }
    done
}

# map_tests TREE JOB: the coverage of each test of job JOB (0 or 1) of
# $work/test-ids, run in TREE: its lines in $work/map-JOB.tsv, its time in
# times-JOB.tsv, and in failing-JOB those that fail in the coverage build.
map_tests() {
    local tree=$1 job=$2 t name f start counters=/tmp/rxcov-$$-$2 failing='' shared=1
    : >"$work/map-$job.tsv"
    : >"$work/times-$job.tsv"
    while read -r t; do
        # (open to all: a test runs the tools as nobody too)
        rm -rf "$counters" && mkdir -m 1777 "$counters"
        start=$(date +%s%N)
        # every check of a script, past one that fails for the counters' sake
        RX_FIRST_FAILURE='' RX_COVERAGE_RUN=-$$-$job run_test "$tree" "coverage:${t#native:}" 600 || failing+=" $t"
        printf '%s\t%s\n' "$t" $((($(date +%s%N) - start) / 1000000)) >>"$work/times-$job.tsv"
        # Beside each process's counters, the notes of their object (whose
        # path the counters' name spells with # for /).
        find "$counters" -name '*.gcda' 2>/dev/null | while read -r f; do
            name=${f##*/}
            name=${name//#//}
            ln -sf "${name%.gcda}.gcno" "${f%.gcda}.gcno"
        done
        find "$counters" -name '*.gcda' -print0 2>/dev/null |
            (cd "$work" && xargs -0 -r gcov --json-format --stdout 2>/dev/null) |
            perl "$top/bench/coverage.pl" "$tree" | awk -F'\t' -v t="$t" -v OFS='\t' '{ print $1, $2, $3 ? t : "-" }' \
            >>"$work/map-$job.tsv"
    done < <(awk -v job="$job" '{ unit = $0; sub(/\/.*/, "", unit) } unit != last { n++; last = unit } n % 2 == job' \
        "$work/test-ids")
    rm -rf "$counters"
    echo "$failing" >"$work/failing-$job"
}

# The coverage map: which test runs which line, in $cache/coverage/map.tsv
# (FILE LINE TEST, TEST - for a line gcov counts as code that none runs),
# made anew when the tree has changed since; each test's time in
# times.tsv (TEST MILLISECONDS). The coverage preset's processes each write
# their counters into a folder of their own under /tmp/rxcov$RX_COVERAGE_RUN,
# so that one whose write fails (a test's file size limit, an injected
# fault) loses only its own; a test that fails for that in the coverage
# build still counts with what its other processes ran.
coverage_map() {
    local tree=$cache/coverage/tree name binary digest failing j
    mkdir -p "$tree" && sync_tree "$tree" || return 1
    # Only what the native suite builds and runs counts, and what maps it.
    digest=$(cd "$tree" && find fb runbar splash verdump multicall tools/picture tools/sim tests cmake CMakeLists.txt \
        CMakePresets.json bench/coverage.pl bench/mutate.sh -type f -print0 | sort -z | xargs -0 md5sum | md5sum | cut -c1-32)
    [ "$(cat "$cache/coverage/stamp" 2>/dev/null)" = "$digest" ] && return 0
    echo "mutate: mapping which test runs which line (the coverage preset)"
    rm -f "$cache/coverage/stamp"
    prepare "$tree" coverage || return 1
    # The tests: each GoogleTest case, and each other test but one that runs no line of ours.
    (cd "$tree" && ctest --preset coverage --show-only=json-v1) |
        perl -MJSON::PP -e 'local $/; print "$_->{name}\n" for @{decode_json(<STDIN>)->{tests}}' |
        while read -r name; do
            binary=$tree/build/coverage/tests/$name
            if [ -x "$binary" ] && "$binary" --gtest_list_tests >"$work/cases" 2>/dev/null; then
                awk -v name="$name" '/^[^ ]/ { suite = $1 } /^  / { print "native:" name "/" suite $1 }' "$work/cases"
            elif [ "$name" != runtime_deps ]; then
                echo "native:$name"
            fi
        done >"$work/test-ids"
    # Two at a time, a test binary's cases all in one job (they may share files).
    set -m
    for j in 0 1; do
        map_tests "$tree" $j &
        pids+=($!)
    done
    for j in "${pids[@]}"; do wait "$j" || return 1; done
    pids=()
    set +m
    failing=$(cat "$work"/failing-* | tr -d '\n')
    [ -z "$failing" ] || echo "mutate: failing in the coverage build, counted with what they ran:$failing"
    # Each script test's scripts, for the digest of what a verdict stands on.
    (cd "$tree" && ctest --preset coverage --show-only=json-v1) | perl -MJSON::PP -e 'my $top = shift; local $/;
        for my $t (@{decode_json(<STDIN>)->{tests}}) {
            print "$t->{name}\t", s{^\Q$top/\E}{}r, "\n" for grep { /\.sh$/ } @{$t->{command}} }' "$tree" \
        >"$cache/coverage/scripts.tsv"
    sort -u "$work"/map-*.tsv >"$cache/coverage/map.tsv"
    cat "$work"/times-*.tsv >"$cache/coverage/times.tsv"
    echo "$digest" >"$cache/coverage/stamp"
}

# plan_digest TESTS...: what a verdict on those tests stands on: their names
# and their sources' text.
plan_digest() {
    local t
    for t in "$@"; do
        echo "$t"
        # shellcheck disable=SC2046 # the files are words
        (cd "$top" && cat $(sources "$t") 2>/dev/null)
    done | md5sum | cut -c1-32
}

# next_mutant: the number of the next line of $work/planned.tsv that no
# worker has taken (the count of those taken is kept in $work/queue).
next_mutant() {
    flock "$work/queue" bash -c 'n=$(($(cat "$1") + 1)) && echo $n >"$1" && echo $n' next "$work/queue"
}

# worker I: its own tree and builds, kept in the cache from run to run;
# takes the next mutant of $work/planned.tsv until none is left. Writes a
# verdict a mutant to $work/results-I.tsv (the columns of last.tsv), and
# its file, verdict, seconds, tests and milliseconds of builds to
# $cache/seconds-I.tsv.
worker() {
    local i=$1
    local tree=$cache/tree-$i id file line func digest op n text tests plan t verdict by detail status started
    local k row building built seconds
    local -A passed
    local said=$work/said-$BASHPID # what a test it runs says
    mkdir -p "$tree" && sync_tree "$tree" || return 1
    prepare "$tree" native || return 1
    : >>"$work/results-$i.tsv" # (none, where nothing is left to run)
    while k=$(next_mutant) && row=$(sed -n "${k}{p;q}" "$work/planned.tsv") && [ -n "$row" ]; do
        IFS=$'\t' read -r id file line func digest op n text tests plan <<<"$row"
        verdict=survived by=- detail=- started=$SECONDS built=0
        if [ "$tests" = - ]; then
            verdict=uncovered
        else
            # Each preset the tests run in, built whole once (the cost meter's
            # check wants the native tools too); each test run once on the
            # unmutated tree: one that fails there would kill every mutant.
            for t in $tests; do
                [ -n "${passed[$t]:-}" ] && continue
                prepare "$tree" "${t%%:*}" || return 1
                if ! { build_for "$tree" "$t" && run_test "$tree" "$t" 600; }; then
                    echo "mutate: $t fails on the unmutated tree" >&2
                    return 1
                fi
                passed[$t]=1
            done
            cp "$tree/$file" "$work/orig-$i"
            MUTATED=$text perl -i -pe 'if ($. == '"$line"') { $_ = $ENV{MUTATED} . "\n" }' "$tree/$file"
            # shellcheck disable=SC2086 # the tests are words
            for t in $(together $tests); do
                building=${EPOCHREALTIME/./}
                build_for "$tree" "$t" || verdict=unbuilt
                built=$((built + (${EPOCHREALTIME/./} - building) / 1000))
                [ $verdict = unbuilt ] && break
                seconds=$(limit "$t")
                run_test "$tree" "$t" "$seconds"
                status=$?
                [ $status -eq 0 ] && continue
                by=$(failed "$t" "$said")
                if [ $status -eq 124 ]; then verdict=timeout detail=$seconds; else verdict=killed; fi
                break
            done
            cp "$work/orig-$i" "$tree/$file"
        fi
        printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "$line" "$func" "$digest" "$op" "$n" \
            "$verdict" "$by" "$detail" "$plan" "$text" >>"$work/results-$i.tsv"
        printf '%s\t%s\t%s\t%s\t%s\n' "$file" "$verdict" "$((SECONDS - started))" "$tests" "$built" >>"$cache/seconds-$i.tsv"
    done
}

# limit TEST: the seconds a test (or a run of cases) may take on a mutant:
# twice its time on the unmutated coverage build (four times under the
# sanitizers), and 2 s more for GoogleTest cases, 5 for a script; 60 where
# none is known (the mips preset's, the cost meter's). Every timeout so far
# was a hang that came again alone: a limit costs its seconds twice.
limit() {
    awk -F'\t' -v t="$1" 'BEGIN { n = split(t, c, ":"); f = c[1] == "native" ? 2 : 4; p = "native:" c[2]
            if (t ~ /\//) { k[p] = 1; sub(/\/.*/, "/", p); for (i = 3; i <= n; i++) k[p c[i]] = 1 } else k[p] = 1 }
        $1 in k { ms += $2; found = 1 } END { print found ? int(ms * f / 1000) + (t ~ /\// ? 2 : 5) : 60 }' \
        "$cache/coverage/times.tsv"
}

if [ $mode != score ]; then
    coverage_map 9>&- || exit 1 # (what runs holds no lock of the run)
    # The plan: the tests of each mutant, and what its verdict stands on.
    perl "$top/bench/plan.pl" "$top" "$work/mutants.tsv" "$cache/coverage/map.tsv" "$cache/coverage/times.tsv" \
        "$cache/last.tsv" >"$work/plan.tsv"
    declare -A digests
    while IFS=$'\t' read -r id tests; do
        # shellcheck disable=SC2086 # the tests, a word each
        [ -n "${digests[$tests]:-}" ] || digests[$tests]=$(plan_digest $tests)
        printf '%s\t%s\t%s\n' "$id" "$tests" "${digests[$tests]}"
    done <"$work/plan.tsv" >"$work/plan-digests.tsv"
    # A listed equivalent is not run: its reason is its verdict. A verdict
    # stands while the function's text and the plan's do (not after a
    # timeout, nor for the survivors run again).
    : >"$work/reused.tsv"
    awk -F'\t' -v OFS='\t' -v mode=$mode -v keep=$keep -v reused="$work/reused.tsv" "
        FILENAME == ARGV[1] { if (\$0 !~ /^#/ && NF) eq[$site_of_entry] = 1; next }
        FILENAME == ARGV[2] { tests[\$1] = \$2; plan[\$1] = \$3; next }
        FILENAME == ARGV[3] { if (mode == \"all\" && keep && \$7 != \"timeout\") last[$site_of_verdict] = \$0; next }
        {
            k = $site_of_mutant
            if (k in eq) {
                print \$2, \$3, \$4, \$5, \$6, \$7, \"equivalent\", \"-\", \"-\", plan[\$1], \$8 > reused
                next
            }
            if (k in last) {
                split(last[k], v, \"\\t\")
                if (v[4] == \$5 && v[10] == plan[\$1]) {
                    print \$2, \$3, \$4, \$5, \$6, \$7, v[7], v[8], v[9], v[10], \$8 > reused
                    next
                }
            }
            print \$0, tests[\$1], plan[\$1]
        }" "$equivalent" "$work/plan-digests.tsv" "$cache/last.tsv" "$work/mutants.tsv" >"$work/planned.tsv"
    echo "mutate: $(wc -l <"$work/planned.tsv") to run; $(grep -c $'\tequivalent\t' "$work/reused.tsv") listed as equivalent, $(grep -vc $'\tequivalent\t' "$work/reused.tsv") verdicts kept from the last run"
    set -m
    echo 0 >"$work/queue"
    for ((i = 0; i < workers; i++)); do
        worker $i 9>&- &
        pids+=($!)
    done
    # A line a minute of how far the workers are.
    (while sleep 60; do
        echo "mutate: $(cat "$work"/results-*.tsv 2>/dev/null | wc -l) of $(wc -l <"$work/planned.tsv") run, $((SECONDS / 60)) min"
    done) &
    progress=$!
    while [ ${#pids[@]} -gt 0 ]; do
        wait -n -p ended "${pids[@]}" || { echo "mutate: a worker failed" >&2; exit 1; }
        for i in "${!pids[@]}"; do [ "${pids[$i]}" = "$ended" ] && unset "pids[$i]"; done
    done
    disown $progress # (out of the job table: no "Terminated" notice for it)
    kill -- -$progress
    progress=
    pids=()
    set +m
    cat "$work"/results-*.tsv >"$work/results.tsv"
    # Each timeout once more, alone, from the test that hung on (those before
    # it passed): a hang again is caught; else its verdict is what the tests
    # then say.
    if grep -q $'\ttimeout\t' "$work/results.tsv"; then
        echo "mutate: $(grep -c $'\ttimeout\t' "$work/results.tsv") timeouts, each run again alone"
        # (the test that hung is a unit: a test, or cases of one program joined,
        # PRESET:BINARY/CASE:CASE...; its first test is where to start)
        awk -F'\t' -v OFS='\t' "FILENAME == ARGV[1] { if (\$7 == \"timeout\") {
                first = \$8; slash = index(first, \"/\")
                if (slash) { rest = substr(first, slash + 1); sub(/:.*/, \"\", rest); first = substr(first, 1, slash) rest }
                t[$site_of_verdict] = first }
                next }
            (k = $site_of_mutant) in t {
                n = split(\$9, test, \" \"); for (i = 1; i <= n && test[i] != t[k]; i++);
                if (i <= n) { \$9 = test[i]; for (i++; i <= n; i++) \$9 = \$9 \" \" test[i] }
                print }" "$work/results.tsv" "$work/planned.tsv" >"$work/again.tsv"
        grep -v $'\ttimeout\t' "$work/results.tsv" >"$work/kept.tsv"
        mv "$work/again.tsv" "$work/planned.tsv"
        rm -f "$work"/results-*.tsv
        echo 0 >"$work/queue"
        worker 0 9>&- || exit 1
        sed 's/\ttimeout\t\([^\t]*\)\t\([^\t]*\)\t/\tkilled\t\1\thung twice, over \2 s\t/' "$work/results-0.tsv" |
            cat "$work/kept.tsv" - >"$work/results.tsv"
    fi
    cat "$work/reused.tsv" >>"$work/results.tsv"
    # The new verdicts in place of the old: a whole run's files anew, else by site.
    if [ $mode = all ] && [ -z "$since" ]; then
        # shellcheck disable=SC2086 # the files, a word each
        printf '%s\n' $files >"$work/files"
        awk -F'\t' 'NR == FNR { run[$0] = 1; next } !($1 in run)' "$work/files" "$cache/last.tsv" 2>/dev/null
    else
        # (and none of a site that is gone from a file it read)
        awk -F'\t' "FILENAME == ARGV[1] { new[$site_of_verdict] = 1; next }
            FILENAME == ARGV[2] { read[\$2] = 1; now[$site_of_mutant] = 1; next }
            !(($site_of_verdict) in new) && (!(\$1 in read) || ($site_of_verdict) in now)" \
            "$work/results.tsv" "$work/sites.tsv" "$cache/last.tsv"
    fi | cat - "$work/results.tsv" | sort -t $'\t' -k1,1 -k2,2n >"$cache/last.tsv.new"
    mv "$cache/last.tsv.new" "$cache/last.tsv"
fi

# The score: killed among the mutants that built, less those listed as
# equivalent (matched by site); and the entries whose site is gone.
listed=$(awk -F'\t' '!/^#/ && NF { print $1 }' "$equivalent" | sort -u)
# shellcheck disable=SC2086 # the files are words
(cd "$top" && perl bench/mutants.pl $listed) >"$work/listed-sites.tsv"
awk -F'\t' "FILENAME == ARGV[1] { now[$site_of_mutant] = 1; next }
    !/^#/ && NF && !(($site_of_entry) in now) { printf \"stale: %s %s %s %s: %s\\n\", \$1, \$2, \$3, \$4, \$5 }" \
    <(awk '{ print "0\t" $0 }' "$work/listed-sites.tsv") "$equivalent"
awk -F'\t' -v elapsed=$SECONDS "
    FILENAME == ARGV[1] { if (\$0 !~ /^#/ && NF) eq[$site_of_entry] = 1; next }
    \$7 == \"unbuilt\" { next }
    {
        where = \$1; sub(/\\/[^\\/]*\$/, \"\", where); if (\$1 ~ /^tools\\/sim\\//) where = \"fbshot\"
        if (\$7 == \"equivalent\" || (\$7 != \"killed\" && (($site_of_verdict) in eq))) { equiv[where]++; next }
        n[where]++; if (\$7 == \"killed\") k[where]++
        else printf \"%s: %s:%s %s %s %s: %s\\n\", \$7, \$1, \$2, \$3, \$5, \$6, \$11
    }
    END {
        for (w in n) printf \"score: %-14s %4d of %4d killed (%5.1f%%), %d equivalent\\n\", w, k[w], n[w], 100 * k[w] / n[w], equiv[w]
        printf \"mutate: %d s\\n\", elapsed
    }" "$equivalent" "$cache/last.tsv" | sort
