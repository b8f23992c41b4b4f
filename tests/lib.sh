# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# Shared by the test scripts: checks counted and named, the summary line, and
# the shell blocks of the README and docs/ that the tests run as written.
#   suite=NAME; . tests/lib.sh      NAME heads the summary line
# The project's top folder, for these helpers and the scripts.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
passed=0
failed=0

# check WHAT COMMAND...: runs the command; says ok or FAILED with WHAT, and
# returns the command's verdict. With RX_FIRST_FAILURE set (the mutation
# harness wants a verdict, not the list) the first failure ends the script.
check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok: $what"
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
        [ -z "${RX_FIRST_FAILURE:-}" ] || exit 1
        return 1
    fi
}

# checks_from FILE [PREFIX]: the "ok: …" and "FAILED: …" lines that a script
# run elsewhere (inside a receiver) printed to FILE, counted as checks here.
checks_from() {
    local verdict what
    while read -r verdict what; do
        case $verdict in
            ok:) check "${2:-}$what" true ;;
            *) check "${2:-}$what" false ;;
        esac
    done < <(grep -E '^(ok|FAILED): ' "$1")
}

# scratch: $tmp, a new folder that goes when the script exits.
scratch() { tmp=$(mktemp -d) && trap 'rm -rf "$tmp"' EXIT || exit 1; }

# wait_for TENTHS COMMAND...: runs the command every tenth of a second until
# it succeeds, TENTHS times at most; fails if it never did.
wait_for() {
    local i
    for ((i = 0; i < $1; i++)); do
        "${@:2}" && return 0
        sleep 0.1
    done
    return 1
}

# finish: the summary line; exits 0 when no check failed.
finish() {
    echo "${suite:-tests}: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit
}

# readme_block NAME: the shell block whose marker names it ("<!-- run as
# ACCOUNT: NAME -->" or "<!-- run on the box: NAME -->"), in the README or
# in docs/.
readme_block() {
    awk -v name="$1" '/^<!-- run (as [a-z]+|on the box)(, checked by [^:]*)?: / { on = substr($0, length($0) - length(name) - 5) == ": " name " -->"; next }
        on && /^```sh/ { inside = 1; next } inside && /^```/ { exit } inside { print }
        !inside && !/^[[:space:]]*$/ { on = 0 }' "$top/README.md" "$top"/docs/*.md
}

# box_example: the boot script of the box's README (package/README.receiver.in),
# its indented lines after "From a boot script".
box_example() {
    awk '/^From a boot script/ { on = 1; next }
        on && /^    / { sub(/^    /, ""); print; started = 1; next } started { exit }' "$top/package/README.receiver.in"
}

# copy_tree DEST: the tree's files as they stand (the tracked ones and the
# new ones git does not ignore) into the folder DEST; no builds.
copy_tree() {
    (cd "$top" && git ls-files -z --cached --others --exclude-standard |
        tar --null -T - --ignore-failed-read -cf -) | tar -C "$1" -xf -
}

# on_overlaid_machine DIR... -- ARG...: runs the calling script (root only)
# again, with ARG..., in a mount namespace of its own where each DIR is
# overlaid by a folder of $overlaid, so that what it writes there (accounts
# in /etc, homes) leaves nothing on the machine. The caller
# removes $overlaid when it ends. Fails, leaving nothing, where no overlay
# can be mounted.
on_overlaid_machine() {
    local dirs=() d
    while [ "$1" != -- ]; do dirs+=("$1") && shift; done
    shift
    if [ -z "${RX_OVERLAID:-}" ]; then
        exec env RX_OVERLAID=1 unshare -m --propagation private bash "$0" "$@"
    fi
    unset RX_OVERLAID
    overlaid=$(mktemp -d /tmp/rxoverlay.XXXXXX) || return 1
    for d in "${dirs[@]}"; do
        if ! { mkdir -p "$overlaid$d/upper" "$overlaid$d/work" &&
            mount -t overlay overlay -o "lowerdir=$d,upperdir=$overlaid$d/upper,workdir=$overlaid$d/work" "$d"; }; then
            rm -rf "$overlaid"
            return 1
        fi
    done
}
