# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# The recipes for runbar's jobs (docs/programs.md) and the box README's boot
# script, run inside the emulated receiver with its BusyBox: each recipe
# NAME.sh as written, then again with its dots counted instead of shown.
# Prints ok or FAILED a check. The jobs the recipes name are made here: an
# update image, and the update job that the job-status recipe runs
# (succeeding, failing, and dying before it says how it ended).
#   sh recipes_inside.sh NAME.sh...
ok() { echo "ok: $*"; }
no() { echo "FAILED: $*"; }
# verdict WHAT COMMAND...: ok or FAILED, as COMMAND succeeds.
verdict() {
    what=$1
    shift
    if "$@"; then ok "$what"; else no "$what"; fi
}
head -c 307200 /dev/urandom >/tmp/update.img
# The box README's images, and a flash command that says what it flashed.
mkdir -p /var/update /tmp/rbin
for i in 1 2 3 4 5; do head -c 1000 /dev/urandom >/var/update/$i.img; done
printf '#!/bin/sh\necho "flashed $1"\n' >/tmp/rbin/flash
chmod 755 /tmp/rbin/flash
PATH=/tmp/rbin:$PATH
export PATH
job() { # job STATUS: an update job that prints 1000 dots, or 300 and fails with STATUS, or dies (its shell killed)
    case $1 in
        0) echo 'i=0; while [ $i -lt 100 ]; do printf ..........; i=$((i + 1)); done' >/tmp/update.sh ;;
        dies) echo "printf '%300s' '' | tr ' ' .; kill -9 \$PPID" >/tmp/update.sh ;;
        *) echo "printf '%300s' '' | tr ' ' .; exit $1" >/tmp/update.sh ;;
    esac
}
for recipe in "$@"; do
    name=$(basename "$recipe" .sh)
    rm -f /tmp/update.log /tmp/flash.img /tmp/update.status
    job 0
    sh "$recipe" >/tmp/out 2>/tmp/err
    status=$?
    if [ $status -eq 0 ] && [ ! -s /tmp/err ]; then ok "recipe $name runs and exits 0"; else no "recipe $name: status $status: $(cat /tmp/err)"; fi
    case $name in
        copy-job) verdict "recipe $name copies the image" cmp -s /tmp/update.img /tmp/flash.img ;;
        kept-output) verdict "recipe $name keeps the job's output" [ "$(grep -c unpacking /tmp/update.log)" -eq 10 ] ;;
        box-example) verdict "recipe $name flashes the 5 images" [ "$(grep -c '^flashed /var/update/' /tmp/update.log)" -eq 5 ] ;;
        job-status)
            # A job that fails, and one that dies before it says how it ended
            # after a run that succeeded: the script says so, status 1.
            for how in 3 dies; do
                job $how
                echo 0 >/tmp/update.status
                sh "$recipe" >/tmp/out 2>/tmp/err
                status=$?
                said=$(grep -c "status $(echo $how | sed s/dies/none/)" /tmp/err)
                verdict "recipe $name, its job ending with $how: $(cat /tmp/err)" [ $status -eq 1 -a "$said" -eq 1 ]
            done
            job 0 ;;
    esac
    # The same commands again, with the dots counted instead of shown.
    { echo 'runbar() { sh -c "$1" | tr -cd . | wc -c >/tmp/dots; }'; cat "$recipe"; } >/tmp/count.sh
    sh /tmp/count.sh >/dev/null 2>&1
    dots=$(tr -d ' ' </tmp/dots)
    verdict "recipe $name prints 1000 dots ($dots)" [ "$dots" = 1000 ]
done
