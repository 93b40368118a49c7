#!/usr/bin/env bash
# The sync's figures against Radicale on this machine (CARDS cards, 10,000 unless given).
# Radicale syncs every file it writes to disk, which on a shared machine costs about 0.1 s a
# card and hides the protocol's own time: it runs under eatmydata unless FSYNC=1.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
cmake --build "$build" --target bench_carddav >/dev/null
if [[ -z "${FSYNC:-}" ]] && command -v eatmydata >/dev/null; then
    wrap=$(mktemp -d)
    trap 'rm -rf "$wrap"' EXIT
    printf '#!/bin/sh\nexec eatmydata /usr/bin/radicale "$@"\n' > "$wrap/radicale"
    chmod +x "$wrap/radicale"
    export PATH="$wrap:$PATH"
fi
/usr/bin/time -f "whole run: peak memory %M KiB (Radicale not included)" \
    "$build/benchmarks/carddav/bench_carddav" "${CARDS:-10000}"
