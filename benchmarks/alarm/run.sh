#!/usr/bin/env bash
# Runs bench_alarm_latency against a private sound server with a null sink, started and stopped
# here: nothing is heard, and the machine's own sound settings are left alone.
# Usage: benchmarks/alarm/run.sh BUILD_DIR [rounds] [sink|effect]
set -euo pipefail
build=${1:?build directory}
rounds=${2:-10}
engine=${3:-sink}
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../sound-server.sh
source "$top/benchmarks/sound-server.sh"
PRAVENTO_TEST_SINK=null QT_QPA_PLATFORM=offscreen \
    "$build/benchmarks/alarm/bench_alarm_latency" "$rounds" "$top/resources/sounds/Campanel.wav" "$engine"
