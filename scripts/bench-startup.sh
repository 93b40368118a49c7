#!/usr/bin/env bash
# Start-up of the main window against a minimal Qt Widgets window, side by side, then the
# processor time the running program uses while idle. Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
idle=${IDLE_SECONDS:-60}
"$top/scripts/build.sh" >/dev/null
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} LC_ALL=it_IT.UTF-8
bench="$build/benchmarks/startup"
hyperfine -N --warmup 3 --runs 40 --export-json /tmp/pravento-startup.json \
    "$bench/bench_minimal_window" "$bench/bench_main_window" "$bench/bench_minimal_window --label"
python3 - <<'PY'
import json
r = json.load(open('/tmp/pravento-startup.json'))['results']
m, p, l = r[0]['mean'], r[1]['mean'], r[2]['mean']
print(f"start-up: minimal window {m*1000:.1f} ms, main window {p*1000:.1f} ms, ratio {p/m:.2f}")
print(f"          minimal window with one label {l*1000:.1f} ms, ratio of the main window to it {p/l:.2f}")
PY
/usr/bin/time -f "main window peak memory: %M KiB" "$bench/bench_main_window"
"$bench/bench_main_window" --idle "$idle"
