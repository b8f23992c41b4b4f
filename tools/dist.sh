#!/usr/bin/env bash
# SPDX-FileCopyrightText: The rxtools authors
# SPDX-License-Identifier: MIT
# The source tarball of the version, for a firmware build system to fetch:
# the committed tree at HEAD as rxtools-VERSION/, with no history, in
# build/dist/rxtools-VERSION.tar.gz, and SHA256SUMS beside it. The same
# commit gives the same bytes (git archive gives each file the commit's
# time; gzip records no name or time).
#   tools/dist.sh [FOLDER]    default FOLDER: build/dist
set -eu
cd "$(dirname "$0")/.."
out=${1:-build/dist}
version=$(sed -n 's/^project(rxtools VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "dist: no version in CMakeLists.txt" >&2; exit 1; }
name=rxtools-$version
mkdir -p "$out"
tarball=$out/$name.tar.gz
trap 'rm -f "$tarball.part"' EXIT
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$tarball.part"
mv -f "$tarball.part" "$tarball"
(cd "$out" && sha256sum "$name.tar.gz" >SHA256SUMS)
echo "dist: $tarball"
