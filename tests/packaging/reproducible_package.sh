#!/usr/bin/env bash
# Builds the Debian package a second time, in another folder and with the compiler cache off,
# and compares it byte for byte with the one scripts/package.sh made (PRAVENTO_PACKAGE): one
# commit gives one package. Where the files differ, diffoscope (when installed) or a listing of
# their contents says how.
# It rebuilds the whole program without the cache, which on a 2-core machine takes longer than the
# rest of the suite: it runs only when asked for with PRAVENTO_TEST_REPRODUCIBLE=1, where the package
# was made for the tests (PRAVENTO_TEST_INSTALL=1, or CI), and is skipped (exit 77) elsewhere.
# Usage: reproducible_package.sh SOURCE_DIR
set -euo pipefail
top=$1
[[ ${PRAVENTO_TEST_REPRODUCIBLE:-} == 1 ]] || { echo "SKIP: a whole second build: run with PRAVENTO_TEST_REPRODUCIBLE=1"; exit 77; }
deb=${PRAVENTO_PACKAGE:-}
[[ -f $deb ]] || { echo "SKIP: no package made for the tests (PRAVENTO_PACKAGE): runs on CI or with PRAVENTO_TEST_INSTALL=1"; exit 77; }
second=$(mktemp -d "$top/build-deb-again.XXXXXX")
trap 'rm -rf "$second"' EXIT
again=$(PACKAGE_NO_INSTALL=1 CCACHE_DISABLE=1 PACKAGE_BUILD_DIR="$second" bash "$top/scripts/package.sh" 2>"$second.log") ||
    { tail -30 "$second.log"; rm -f "$second.log"; echo "FAIL: the second build"; exit 1; }
rm -f "$second.log"
if cmp -s "$deb" "$again"; then
    echo "the package built twice is the same file: $(sha256sum "$deb" | cut -c1-16)..."
    exit 0
fi
echo "FAIL: $deb and $again differ"
if command -v diffoscope >/dev/null; then
    diffoscope --text - "$deb" "$again" | head -60
else
    diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$again") | head -20
    for f in $(dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {print $6}'); do
        cmp -s <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$f") <(dpkg-deb --fsys-tarfile "$again" | tar -xOf - "$f") ||
            echo "differs: $f"
    done
fi
exit 1
