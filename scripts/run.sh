#!/usr/bin/env bash
# Installs what is needed, builds and starts Pravento. Without a display, starts a
# virtual one (Xvfb) so that the program can run; set DISPLAY to use a real one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
program="${BUILD_DIR:-$top/build}/src/app/pravento"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: starting Pravento on a virtual display (Xvfb :99)."
    exec xvfb-run -n 99 -s "-screen 0 1024x768x24" "$program"
fi
exec "$program"
