#!/usr/bin/env bash
# Runs bench_alarm_latency against a private sound server with a null sink, started and stopped
# here: nothing is heard, and the machine's own sound settings are left alone.
# Usage: benchmarks/alarm/run.sh BUILD_DIR [rounds] [sink|effect]
set -euo pipefail
build=${1:?build directory}
rounds=${2:-10}
engine=${3:-sink}
top=$(cd "$(dirname "$0")/../.." && pwd)
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load=module-null-sink --load=module-native-protocol-unix >"$runtime/pulse.log" 2>&1 &
pulse_pid=$!
trap 'kill "$pulse_pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done
PRAVENTO_TEST_SINK=null QT_QPA_PLATFORM=offscreen \
    "$build/benchmarks/alarm/bench_alarm_latency" "$rounds" "$top/resources/sounds/Campanel.wav" "$engine"
