#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (build-fuzz, or $FUZZ_BUILD_DIR) and runs each
# for a bounded time ($FUZZ_SECONDS, 60 by default), starting from its corpus in tests/fuzz/corpus.
# An input that crashes a target is copied into that corpus, where the suite's fuzzreplay tests
# run it from then on, and the script fails: commit the input with the fix.
# Arguments: the targets to run (vcard, davxml, picture); all when none is given.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
((${#targets[@]})) || targets=(vcard davxml picture)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DPRAVENTO_FUZZ=ON -DPRAVENTO_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for t in "${targets[@]}"; do
    corpus="$top/tests/fuzz/corpus/$t"
    # New inputs that widen the coverage are kept in a scratch copy; the tree keeps its seeds.
    mkdir -p "$work/$t" "$work/$t-found"
    cp "$corpus"/* "$work/$t/"
    echo "fuzz_$t: ${seconds} s"
    if ! (cd "$work/$t-found" && QT_QPA_PLATFORM=offscreen \
        ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/$t-found/" "$work/$t" \
        >"$work/$t.log" 2>&1); then
        status=1
        tail -n 60 "$work/$t.log"
        for found in "$work/$t-found"/crash-* "$work/$t-found"/timeout-* "$work/$t-found"/oom-*; do
            [[ -e "$found" ]] || continue
            cp "$found" "$corpus/"
            echo "fuzz_$t: kept $(basename "$found") in tests/fuzz/corpus/$t" >&2
        done
    else
        grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$work/$t.log" || true
    fi
done
exit "$status"
