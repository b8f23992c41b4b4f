# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The receiver package: a tarball of the three stripped MIPS programs of the
# release (static on musl, MIPS32 release 1) in bin/, the one-program build
# with its links in libexec/rxtools/, and the README for the box and the
# licences in share/doc/rxtools/; the same bytes from two fresh build
# folders, with its SHA256SUMS; the install's manifest lists every file it
# makes, the links too.
set -eu
cd "$(dirname "$0")/../.."
suite=package
. tests/lib.sh
scratch
for b in one two; do
    cmake --preset receiver -B "$tmp/$b" >/dev/null && cmake --build "$tmp/$b" -j "$(nproc)" --target package >/dev/null
done
tarball=$(ls "$tmp"/one/package/rxtools-*-mips.tar.gz)
check "two fresh build folders give the same package, and its SHA256SUMS holds" \
    eval 'cmp "$tarball" "$tmp/two/package/${tarball##*/}" && (cd "$tmp/one/package" && sha256sum --quiet -c SHA256SUMS)'
mkdir "$tmp/x"
tar xzf "$tarball" -C "$tmp/x"
top=$tmp/x/$(ls "$tmp/x")
set +e
# The files, and the links to rxtools for each name beside it.
held=$(cd "$top" && find . \( -type f -o -type l \) -printf '%p%l ' | tr ' ' '\n' | sort | tr '\n' ' ')
check "$tarball holds: $held" test "$held" = "./bin/runbar ./bin/splash ./bin/verdump \
./libexec/rxtools/runbarrxtools ./libexec/rxtools/rxtools ./libexec/rxtools/splashrxtools ./libexec/rxtools/verdumprxtools \
./share/doc/rxtools/COPYRIGHT.musl ./share/doc/rxtools/LICENSE ./share/doc/rxtools/LICENSE.compiler-rt ./share/doc/rxtools/README "
check "the box's README names the version and the licences beside it" eval 'doc=$top/share/doc/rxtools &&
    grep -q "^Version $(sed -n "s/^project(rxtools VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)\.$" "$doc/README" &&
    cmp LICENSE "$doc/LICENSE" && grep -q musl "$doc/COPYRIGHT.musl" && grep -q "LLVM Exceptions" "$doc/LICENSE.compiler-rt" &&
    for f in LICENSE COPYRIGHT.musl LICENSE.compiler-rt; do tr -s " \n" "  " <"$doc/README" | grep -q "$f" || exit 1; done'
for f in bin/runbar bin/splash bin/verdump libexec/rxtools/rxtools; do
    elf=$(readelf -h -A -d -l -S "$top/$f" 2>&1)
    check "$f: big-endian MIPS32 release 1, static, stripped, and says its version" eval 'grep -q "Machine: *MIPS R3000" <<<"$elf" &&
        grep -q "Data: .*big endian" <<<"$elf" && grep -q "^ISA: *MIPS32$" <<<"$elf" &&
        ! grep -qE "NEEDED|INTERP|\.symtab" <<<"$elf" && strings "$top/$f" | grep -qx " *rxtools [0-9.]*"'
done
# The box README's lines that make the links hold when run twice.
lines=$(grep -E '^    cd /var/bin && ln ' "$top/share/doc/rxtools/README" | sed "s|/var/bin|$tmp/box|")
mkdir "$tmp/box"
check "the box README's links can be made twice: $lines" eval '[ -n "$lines" ] && (eval "$lines") && (eval "$lines") &&
    [ "$(readlink "$tmp/box/verdump")" = rxtools ]'
# Every file the install makes is in its manifest, the links too, so that a
# packager's uninstall removes them all.
DESTDIR=$tmp/inst cmake --install "$tmp/one" >/dev/null
made=$(cd "$tmp/inst" && find . -type f -o -type l | sed 's|^\.||' | sort)
check "install_manifest.txt lists what the install made" test "$made" = "$(sort "$tmp/one/install_manifest.txt")"
finish
