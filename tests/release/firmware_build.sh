#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The project as a firmware build system takes it: the source tarball of the
# version (tools/dist.sh), unpacked, with no history. It builds on the PC
# with the oldest compiler held to (g++ 11), the plain way (no presets), and
# passes ctest. Then the commands such systems run for a CMake package, with
# the glibc toolchain file (cmake/mips-linux-gnu.cmake), which decides
# the C library and the processor itself; -DBUILD_TESTING=OFF, prefix /usr,
# installed into a staging folder with DESTDIR: the three programs in
# usr/bin, and in usr/share/doc/rxtools the box's README and the licence,
# nothing else. The packages in package/ name the tree's version and its
# licence's checksums.
set -u
suite=firmware
. "$(dirname "$0")/../lib.sh"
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
tarball=$tmp/dist/$name.tar.gz
# Unpacked: the tree under its name, no history; the plain build with g++ 11 passes its tests.
mkdir "$tmp/pc" && tar xzf "$tarball" -C "$tmp/pc"
check "tools/dist.sh makes $name.tar.gz with its SHA256SUMS, the tree under $name/, no .git" \
    eval '(cd "$tmp/dist" && sha256sum --quiet -c SHA256SUMS) && [ -f "$tmp/pc/$name/CMakeLists.txt" ] && [ ! -e "$tmp/pc/$name/.git" ]'
CMAKE_BUILD_PARALLEL_LEVEL=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL
(cd "$tmp/pc" && export CC=gcc-11 CXX=g++-11 &&
    cmake -S "$name" -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build && ctest --test-dir build --output-on-failure) \
    >"$tmp/pc.log" 2>&1
check "unpacked, it builds with g++ 11 and passes ctest" test $? -eq 0 || tail -30 "$tmp/pc.log"
check "a build for the PC installs the licence and no box README" eval '
    DESTDIR="$tmp/pc/staging" cmake --install "$tmp/pc/build" >/dev/null &&
    [ "$(cd "$tmp/pc/staging" && find . -path "*/share/doc/*" -type f | sed "s|.*/||")" = LICENSE ]'


# The commands such systems run, with a toolchain file of glibc's (the musl
# way is docs/building.md's block, run by tests/docs.sh): configured for /usr
# without tests, built, installed with DESTDIR. The README then claims no
# processor or C library, and shows the way to the release.
doc=usr/share/doc/rxtools
b=$tmp/plain
mkdir -p "$b" && tar xzf "$tarball" -C "$b"
(cd "$b" && cmake -S "$name" -B build -DCMAKE_TOOLCHAIN_FILE="$b/$name/cmake/mips-linux-gnu.cmake" -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF && cmake --build build &&
    DESTDIR="$b/staging" cmake --install build --strip) >"$b.log" 2>&1
check "plain: the build configures, builds and installs" test $? -eq 0 || tail -20 "$b.log"
installed=$(cd "$b/staging" && find . -type f | sort | tr '\n' ' ')
check "plain: installed with DESTDIR: $installed; no tests built for the target" test ! -e "$b/build/tests/bar_test" -a \
    "$installed" = "./usr/bin/runbar ./usr/bin/splash ./usr/bin/verdump ./$doc/LICENSE ./$doc/README "
readme=$(tr -s ' \n' '  ' <"$b/staging/$doc/README")
check "plain: its README claims no processor or C library, and shows the way to the release" \
    eval '[[ $readme != *"processor:"* && $readme != *"C library:"* && $readme == *"built by the firmware'"'"'s own toolchain"* &&
        $readme == *"cmake/mips-linux-musl.cmake"* ]]'

# Another toolchain file for a configured build folder: CMake would keep the
# old compilers; the configure stops, says so, and leaves the folder as it was.
(cd "$b" && cmake -S "$name" -B build -DCMAKE_TOOLCHAIN_FILE="$b/$name/cmake/mips-linux-musl.cmake") >"$tmp/other.log" 2>&1
check "another toolchain file for a configured build folder is refused" test $? -ne 0
check "and the configure says so" eval 'tr -s " \n" "  " <"$tmp/other.log" | grep -q "give each toolchain file a build folder of its own"'
(cd "$b" && cmake -S "$name" -B build) >"$tmp/again.log" 2>&1
check "the folder configures again with its own" test $? -eq 0 || tail -5 "$tmp/again.log"
finish
