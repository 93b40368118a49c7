#!/usr/bin/env bash
# Start-up of the main window against a minimal Qt Widgets window, side by side, then the
# processor time the running program uses while idle. Prints figures; asserts nothing.
#
# It measures the build in BUILD_DIR (default build/) as it is: build it first
# (cmake --build build --target bench_main_window bench_minimal_window bench_faces_window
# pravento-media).
#
# Start-up: ROUNDS rounds (default 30), each running the minimal window, the minimal window with
# one label, the minimal window with a line in each face the main window's first paint draws
# with (what those faces cost any window) and the main window in turn, offscreen and on a private Xvfb display; wall time,
# processor time and peak memory of the same runs (medians). Then instructions to the first
# paint (callgrind, offscreen, once each) and the shared objects mapped at first paint.
# Idle: IDLE_SECONDS (default 60) with the main window alone, then with the About window open.
# STARTUP_ONLY=1 skips the idle part, IDLE_ONLY=1 the start-up part.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bench="$build/benchmarks/startup"
for b in bench_minimal_window bench_faces_window bench_main_window; do
    if [[ ! -x "$bench/$b" ]]; then
        echo "no $bench/$b: build it first (cmake --build $build --target $b)" >&2
        exit 1
    fi
done
export LC_ALL=it_IT.UTF-8
rounds=${ROUNDS:-30}
idle=${IDLE_SECONDS:-60}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private Xvfb display; the server picks its number.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
display=":$(head -1 "$work/display")"

run_startup() {
    python3 - "$bench" "$rounds" "$display" <<'PY'
import os, statistics, subprocess, sys, time
bench, rounds, display = sys.argv[1], int(sys.argv[2]), sys.argv[3]
contenders = [
    ("minimal window", [f"{bench}/bench_minimal_window"]),
    ("minimal window, one label", [f"{bench}/bench_minimal_window", "--label"]),
    ("minimal window, main's faces", [f"{bench}/bench_faces_window"]),
    ("main window", [f"{bench}/bench_main_window"]),
]
def run(cmd, env):
    start = time.perf_counter()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{cmd} failed ({status})")
    return wall * 1000, (ru.ru_utime + ru.ru_stime) * 1000, ru.ru_maxrss / 1024
for platform in ("offscreen", "xcb"):
    env = dict(os.environ, QT_QPA_PLATFORM=platform)
    if platform == "xcb":
        env["DISPLAY"] = display
    for _, cmd in contenders:  # warm-up
        run(cmd, env)
    figures = {name: [] for name, _ in contenders}
    for _ in range(rounds):
        for name, cmd in contenders:
            figures[name].append(run(cmd, env))
    med = {n: [statistics.median(x[i] for x in f) for i in range(3)] for n, f in figures.items()}
    base = med["minimal window"]
    print(f"start-up on {platform} ({'Xvfb' if platform == 'xcb' else 'no display'}), median of {rounds} alternating rounds:")
    print(f"  {'':30} {'wall ms':>8} {'ratio':>6} {'CPU ms':>8} {'ratio':>6} {'peak MiB':>9} {'ratio':>6}")
    for n, (w, c, m) in med.items():
        print(f"  {n:30} {w:8.1f} {w/base[0]:6.2f} {c:8.1f} {c/base[1]:6.2f} {m:9.1f} {m/base[2]:6.2f}")
PY
    echo "instructions to the first paint (callgrind, offscreen):"
    local label=
    for args in "bench_minimal_window" "bench_minimal_window --label" "bench_faces_window" "bench_main_window"; do
        # shellcheck disable=SC2086
        n=$(QT_QPA_PLATFORM=offscreen valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
            "$bench"/$args 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
        [[ $args == "bench_minimal_window --label" ]] && label=$n
        LC_ALL=C printf '  %-30s %7.1f M%s\n' "$args" "$(echo "$n / 1000000" | bc -l)" \
            "${label:+$( [[ $args == bench_main_window || $args == bench_faces_window ]] && LC_ALL=C printf ', %.2fx the labelled window' "$(echo "$n / $label" | bc -l)")}"
    done
    echo "shared objects mapped at the first paint (offscreen):"
    for args in "bench_minimal_window" "bench_minimal_window --label" "bench_faces_window" "bench_main_window"; do
        # shellcheck disable=SC2086
        printf '  %-30s %s\n' "$args" "$(QT_QPA_PLATFORM=offscreen PRAVENTO_BENCH_MAPS=1 "$bench"/$args | sed 's/.*: //')"
    done
}

run_idle() {
    for mode in --idle --idle-about; do
        QT_QPA_PLATFORM=offscreen "$bench/bench_main_window" "$mode" "$idle" | sed 's/^/offscreen: /'
        DISPLAY=$display QT_QPA_PLATFORM=xcb "$bench/bench_main_window" "$mode" "$idle" | sed 's/^/Xvfb: /'
    done
}

[[ -n "${IDLE_ONLY:-}" ]] || run_startup
[[ -n "${STARTUP_ONLY:-}" ]] || run_idle
