#!/usr/bin/env bash
# Renders a picture of every window of the program into docs/screenshots (for the README).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
mkdir -p "$top/docs/screenshots"
QT_QPA_PLATFORM=offscreen LC_ALL=it_IT.UTF-8 "$build/benchmarks/startup/pravento_screenshots" "$top/docs/screenshots"
