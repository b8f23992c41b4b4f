#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The project as a firmware build system takes it: the source tarball of the
# version (tools/dist.sh), unpacked, with no history. It builds on the PC
# with the oldest compiler held to (g++ 11), the plain way (no presets), and
# passes ctest. Then the commands such systems run for a CMake package, both
# ways: a plain toolchain file (the compilers and a find root), which decides
# the C library and the processor itself, and the project's musl toolchain
# file; -DBUILD_TESTING=OFF, prefix /usr, installed into a staging folder
# with DESTDIR: the three programs in usr/bin, and in usr/share/doc/rxtools
# the box's README and the licences of what is linked in, nothing else. The
# packages in package/ name the tree's version and its licence's checksums.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
suite=firmware
. "$top/tests/lib.sh"
scratch
version=$(sed -n 's/^project(rxtools VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
name=rxtools-$version

# The packages for Buildroot, Yocto and OpenWrt: the version, the licence.
check "the packages name version $version" eval '
    grep -qx "RXTOOLS_VERSION = $version" "$top/package/buildroot/rxtools.mk" &&
    [ -f "$top/package/yocto/rxtools_$version.bb" ] && grep -qx "PKG_VERSION:=$version" "$top/package/openwrt/Makefile"'
check "and the licence's checksums" eval '
    grep -qx "sha256  $(sha256sum <"$top/LICENSE" | cut -d" " -f1)  LICENSE" "$top/package/buildroot/rxtools.hash" &&
    grep -qF "file://LICENSE;md5=$(md5sum <"$top/LICENSE" | cut -d" " -f1)\"" "$top/package/yocto/rxtools_$version.bb" &&
    grep -qx "PKG_LICENSE_FILES:=LICENSE" "$top/package/openwrt/Makefile" && grep -qx "RXTOOLS_LICENSE_FILES = LICENSE" "$top/package/buildroot/rxtools.mk"'

bash "$top/tools/dist.sh" "$tmp/dist" >/dev/null
check "tools/dist.sh makes $name.tar.gz, with its SHA256SUMS" eval '(cd "$tmp/dist" && sha256sum --quiet -c SHA256SUMS)'
tarball=$tmp/dist/$name.tar.gz

# Unpacked: no history, and the plain build with g++ 11 passes its tests.
mkdir "$tmp/pc" && tar xzf "$tarball" -C "$tmp/pc"
src=$tmp/pc/$name
check "the tarball holds the tree under $name/, no .git" eval '[ -f "$src/CMakeLists.txt" ] && [ ! -e "$src/.git" ]'
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL
(cd "$tmp/pc" && export CC=gcc-11 CXX=g++-11 &&
    cmake -S "$name" -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build && ctest --test-dir build --output-on-failure) \
    >"$tmp/pc.log" 2>&1
check "unpacked, it builds with g++ 11 and passes ctest" test $? -eq 0 || tail -30 "$tmp/pc.log"
check "a build for the PC installs the licence and no box README" eval '
    DESTDIR="$tmp/pc/staging" cmake --install "$tmp/pc/build" >/dev/null &&
    [ "$(cd "$tmp/pc/staging" && find . -path "*/share/doc/*" -type f | sed "s|.*/||")" = LICENSE ]'

cat >"$tmp/toolchain.cmake" <<'CMAKE'
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mips-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mips-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/mips-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
CMAKE

# The musl way is the documents' own lines, run as written from the folder
# that holds the clone named rxtools, where tools/dist.sh left the tarball
# (they stage into staging there); the plain way the same with the plain
# toolchain file.
recipe=$(readme_block firmware-build)
check "the documents have the firmware build's lines" test -n "$recipe"
doc=usr/share/doc/rxtools
for way in plain musl; do
    b=$tmp/$way
    mkdir -p "$b/rxtools/build/dist" && cp "$tarball" "$b/rxtools/build/dist/"
    case $way in
        plain) lines=${recipe//"\$PWD/$name/cmake/mips-linux-musl.cmake"/$tmp/toolchain.cmake} extra= ;;
        musl) lines=$recipe extra=" ./$doc/COPYRIGHT.musl ./$doc/LICENSE.compiler-rt" ;;
    esac
    if ! (cd "$b" && eval "$lines") >"$b.log" 2>&1; then
        tail -20 "$b.log"
        check "$way: the build configures, builds and installs" false
        continue
    fi
    installed=$(cd "$b/staging" && find . -type f | sort | tr '\n' ' ')
    # shellcheck disable=SC2086 # the extra files, a word each
    want=$(printf '%s\n' ./usr/bin/runbar ./usr/bin/splash ./usr/bin/verdump "./$doc/README" "./$doc/LICENSE" $extra | sort | tr '\n' ' ')
    check "$way: installed with DESTDIR: $installed" test "$installed" = "$want"
    check "$way: no tests built for the target" test ! -e "$b/build-mips-musl/tests/bar_test"
done
readme_says() { tr -s ' \n' '  ' <"$tmp/$1/staging/$doc/README" | grep -q -- "$2"; }
check "musl: the static release 1 programs, soft-float, as its README says" \
    eval '! readelf -l "$tmp/musl/staging/usr/bin/verdump" | grep -q INTERP &&
        readelf -A "$tmp/musl/staging/usr/bin/verdump" | grep -q "^ISA: MIPS32$" &&
        readelf -A "$tmp/musl/staging/usr/bin/verdump" | grep -q "^FP ABI: *Soft float$" &&
        readme_says musl "processor: MIPS32 release 1, big-endian, soft-float" && readme_says musl "musl, linked fully statically"'
check "plain: its README claims no processor or C library, and shows the way to the release" \
    eval '! readme_says plain "processor:" && ! readme_says plain "C library:" &&
        readme_says plain "built by the firmware.s own toolchain" && readme_says plain "cmake/mips-linux-musl.cmake"'

# Another toolchain file for a configured build folder: CMake would keep the
# old compilers; the configure stops, says so, and leaves the folder as it was.
(cd "$tmp/musl" && cmake -S "$name" -B build-mips-musl -DCMAKE_TOOLCHAIN_FILE="$tmp/toolchain.cmake") >"$tmp/other.log" 2>&1
check "another toolchain file for a configured build folder is refused" test $? -ne 0
check "and the configure says so" eval 'tr -s " \n" "  " <"$tmp/other.log" | grep -q "give each toolchain file a build folder of its own"'
(cd "$tmp/musl" && cmake -S "$name" -B build-mips-musl) >"$tmp/again.log" 2>&1
check "the folder configures again with its own" test $? -eq 0 || tail -5 "$tmp/again.log"
finish
