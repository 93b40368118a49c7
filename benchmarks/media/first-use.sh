#!/usr/bin/env bash
# The media viewer's first use, each round in a fresh process: "..." pressed, the file chosen in
# the dialog, then the time to the picture window painted (a 4000 x 3000 bitmap, a typical
# metafile) or to the sound heard at the sink monitor of a private sound server with a null sink
# (started and stopped here), the media module loaded on the way; and the same a second time in
# the same process. The sound is timed with the file chosen at once and after two seconds in the
# dialog: the first stream on the idle null sink waits out the sink's own latency (about 1.6 s
# here) counted from the viewer's opening, which a dialog left open that long hides. Prints each
# round and the medians; asserts nothing.
# Usage: benchmarks/media/first-use.sh BUILD_DIR [rounds]   (QT_QPA_PLATFORM as set, offscreen if not)
set -euo pipefail
build=${1:?build directory}
rounds=${2:-10}
top=$(cd "$(dirname "$0")/../.." && pwd)
bench="$build/benchmarks/media/bench_media_viewer"
# shellcheck source=../sound-server.sh
source "$top/benchmarks/sound-server.sh"
export PRAVENTO_TEST_SINK=null QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for _ in $(seq "$rounds"); do # alternated, so that all meet the same load
    "$bench" first picture bmp 2>/dev/null
    "$bench" first picture wmf 2>/dev/null
    "$bench" first sound "$top/resources/sounds/Campanel.wav" 0 2>/dev/null
    "$bench" first sound "$top/resources/sounds/Campanel.wav" 2000 2>/dev/null
done | tee "$runtime/rounds"
python3 - "$runtime/rounds" <<'PY'
import re, statistics, sys
rows = {}
for line in open(sys.argv[1]):
    m = re.match(r"(\w+ \S+, dialog open \d+ ms): first use ([-\d.]+) ms, second ([-\d.]+) ms", line)
    if m:
        rows.setdefault(m[1], []).append((float(m[2]), float(m[3])))
for name, v in rows.items():
    first = [a for a, _ in v]
    second = [b for _, b in v]
    print(f"{name}: first use median {statistics.median(first):.1f} ms (max {max(first):.1f}), "
          f"second use median {statistics.median(second):.1f} ms, {len(v)} rounds")
PY
