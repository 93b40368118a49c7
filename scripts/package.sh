#!/usr/bin/env bash
# Installs what building the package takes, then builds the Debian package
# build-deb/pravento_<version>_<arch>.deb (or in $PACKAGE_BUILD_DIR), prints its path and checks
# it with lintian. Run as root (for apt-get); PACKAGE_NO_INSTALL=1 skips the installing.
# The program looks for its help, sound and modules under the prefix it was configured with, so
# the package has a build of its own configured for /usr; the tests and benchmarks are left out.
# It is built with Debian's flags (dpkg-buildflags, all hardening on), stripped as Debian strips,
# and is reproducible: every time stamp in it is the last commit's (SOURCE_DATE_EPOCH), so the
# same tree gives the same .deb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$top/build-deb}
[[ -n ${PACKAGE_NO_INSTALL:-} ]] || bash "$top/scripts/install-deps.sh" package >&2
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct 2>/dev/null || true)
    [[ -n $SOURCE_DATE_EPOCH ]] || { echo "package.sh: not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
# Debian's flags, read from the top of the tree so that the paths written into the binaries are
# relative to it (-ffile-prefix-map) and do not depend on where the tree was checked out.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$top" && dpkg-buildflags --get "$1"); }
# The build folder counts as ./build-deb wherever it is, so that its path, written into the
# debugging data that the binaries' build ids are computed from, is the same in every build.
mkdir -p "$build"
build=$(cd "$build" && pwd)
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$build=./build-deb"
ldflags=$(flags LDFLAGS)
launcher=()
# The compiler is given the sources' absolute paths, which the prefix maps above make relative in
# the binaries: the cache must not rewrite them into paths relative to the build folder (its base
# folder), or the names in the debugging data, and with them the build ids, would differ between a
# build that used the cache and one that did not.
export CCACHE_BASEDIR=
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Release only for NDEBUG: its own -O3 would come after Debian's -O2 and win over it (the tests
# run the -O2 build). The strip program also drops the compiler's notes from the binaries.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_STRIP="$top/scripts/strip-binary.sh" \
    -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPRAVENTO_BUILD_TESTS=OFF -DPRAVENTO_BUILD_BENCHMARKS=OFF \
    "${launcher[@]}" >/dev/null
# The time stamps of the compiled-in pictures are the commit's: after another commit, a build
# made for an earlier one is cleaned first (the compiler cache keeps the rest cheap).
if [[ $(cat "$build/source-date-epoch" 2>/dev/null) != "$SOURCE_DATE_EPOCH" ]]; then
    cmake --build "$build" --target clean >&2
    echo "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
fi
cmake --build "$build" -j"$(nproc)" >&2 # stdout: only the package's name, at the end
rm -f "$build"/pravento_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/pravento_*.deb)
if command -v lintian >/dev/null; then
    # Fails on an error; docs/DEVELOPING.md explains the notes left.
    lintian "$deb" >&2
fi
echo "$deb"
