#!/usr/bin/env bash
# Installs what the program needs, builds it (Release, without the tests, in build-run/ or
# $RUN_BUILD_DIR) and starts it. Without a display it starts on a free virtual one (Xvfb) and
# says which; set DISPLAY to use a real one. Arguments go to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${RUN_BUILD_DIR:-$top/build-run}
bash "$top/scripts/install-deps.sh" run
launcher=()
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPRAVENTO_BUILD_TESTS=OFF \
    -DPRAVENTO_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
exec bash "$top/scripts/with-display.sh" "$build/src/app/pravento" "$@"
