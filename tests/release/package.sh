# The receiver package: a tarball of the three stripped MIPS programs of the
# release (static on musl, MIPS32 release 1) in bin/, the one-program build
# with its links in libexec/rxtools/, and the README for the box and musl's
# COPYRIGHT in share/doc/rxtools/; the install's manifest lists every file
# it makes, the links too.
set -eu
cd "$(dirname "$0")/../.."
suite=package
. tests/lib.sh
cmake --preset receiver >/dev/null
cmake --build --preset receiver --target runbar splash verdump rxtools >/dev/null
rm -rf build/receiver/package
(cd build/receiver && cpack >/dev/null)
tarball=$(ls build/receiver/package/rxtools-*-mips.tar.gz)
scratch
tar xzf "$tarball" -C "$tmp"
top=$tmp/$(ls "$tmp")
set +e
held=$(cd "$top" && find . -type f -o -type l | sort | tr '\n' ' ')
check "$tarball holds: $held" test "$held" = "./bin/runbar ./bin/splash ./bin/verdump \
./libexec/rxtools/runbar ./libexec/rxtools/rxtools ./libexec/rxtools/splash ./libexec/rxtools/verdump \
./share/doc/rxtools/COPYRIGHT.musl ./share/doc/rxtools/README "
check "the box's README, and musl's COPYRIGHT" eval '[ -s "$top/share/doc/rxtools/README" ] && grep -q musl "$top/share/doc/rxtools/COPYRIGHT.musl"'
# Beside them the one-program build: rxtools and a link to it for each name.
for prog in runbar splash verdump; do
    check "libexec/rxtools/$prog is a link to rxtools" test "$(readlink "$top/libexec/rxtools/$prog")" = rxtools
done
for f in bin/runbar bin/splash bin/verdump libexec/rxtools/rxtools; do
    elf=$(readelf -h -A -d -l -S "$top/$f" 2>&1)
    check "$f: big-endian MIPS32 release 1, static, stripped" eval 'grep -q "Machine: *MIPS R3000" <<<"$elf" &&
        grep -q "Data: .*big endian" <<<"$elf" && grep -q "^ISA: *MIPS32$" <<<"$elf" &&
        ! grep -qE "NEEDED|INTERP|\.symtab" <<<"$elf"'
done
# The box README's lines that make the links hold when run twice.
lines=$(grep -E '^    cd /var/bin && ln ' "$top/share/doc/rxtools/README" | sed "s|/var/bin|$tmp/box|")
mkdir "$tmp/box"
check "the box README's links can be made twice: $lines" eval '[ -n "$lines" ] && (eval "$lines") && (eval "$lines") &&
    [ "$(readlink "$tmp/box/verdump")" = rxtools ]'
# Every file the install makes is in its manifest, the links too, so that a
# packager's uninstall removes them all.
DESTDIR=$tmp/inst cmake --install build/receiver >/dev/null
made=$(cd "$tmp/inst" && find . -type f -o -type l | sed 's|^\.||' | sort)
check "install_manifest.txt lists what the install made" test "$made" = "$(sort build/receiver/install_manifest.txt)"
finish
