#!/usr/bin/env bash
# Builds the Debian package build-deb/pravento_<version>_<arch>.deb (or in $PACKAGE_BUILD_DIR)
# and checks it with lintian when lintian is installed.
# The program looks for its help, sound and module under the prefix it was configured with, so
# the package has a build of its own configured for /usr; the tests and benchmarks are left out.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$top/build-deb}
launcher=()
# Paths inside the tree count relative to it, so that another clone shares the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DPRAVENTO_BUILD_TESTS=OFF -DPRAVENTO_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" >&2  # stdout: only the package's name, at the end
rm -f "$build"/pravento_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/pravento_*.deb)
if command -v lintian >/dev/null; then
    # Fails on an error; the warnings left are explained in the README.
    lintian "$deb" >&2
fi
echo "$deb"
