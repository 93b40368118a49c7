#!/usr/bin/env bash
# The sync's figures against Radicale on this machine (CARDS cards, 10,000 unless given;
# SERVER=xandikos for Xandikos).
# Radicale syncs every file it writes to disk, which on a shared machine costs about 0.1 s a
# card and hides the protocol's own time: the server runs under eatmydata unless FSYNC=1 (the
# program's own archive file is written as always).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake --build "$build" --target bench_carddav >/dev/null
if [[ -z "${FSYNC:-}" ]] && command -v eatmydata >/dev/null; then
    wrap=$(mktemp -d)
    trap 'rm -rf "$wrap"' EXIT
    for server in radicale xandikos; do
        printf '#!/bin/sh\nexec eatmydata /usr/bin/%s "$@"\n' "$server" > "$wrap/$server"
        chmod +x "$wrap/$server"
    done
    export PATH="$wrap:$PATH"
fi
/usr/bin/time -f "whole run: peak memory %M KiB (the server not included)" \
    "$build/benchmarks/carddav/bench_carddav" "${CARDS:-10000}"
