#!/usr/bin/env bash
# Runs a command on the user's display; where there is none, on a virtual display (Xvfb) with
# the first free number from :99 up, and says which. The virtual display ends with the command.
# Usage: with-display.sh COMMAND [ARGUMENTS...]
set -euo pipefail
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$@"
fi
if ! command -v xvfb-run >/dev/null; then
    echo "No display, and no Xvfb to make one: install xvfb and xauth (scripts/install-deps.sh run)." >&2
    exit 1
fi
# xvfb-run -a takes the first number from 99 up with no server on it; the command is told it in
# DISPLAY, and says it before it starts.
# shellcheck disable=SC2016
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    bash -c 'echo "No display found: running on the virtual display $DISPLAY (Xvfb); it ends with the program." >&2
             exec "$@"' with-display "$@"
