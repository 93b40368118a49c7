#!/usr/bin/env bash
# Renders a picture of every window of the program into docs/screenshots (for the README), and
# the main window's three tabs again on screens scaled to 125 %, 150 % and 200 %.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
"$top/scripts/build.sh"
mkdir -p "$top/docs/screenshots"
# The windows show the folder the program was started from (the alarm's sound is looked for
# there): a user's home, not this tree's path. Where a private mount namespace can be had, an
# empty /home with a user's folder is mounted in it for the pictures alone.
shoot() { # FOLDER [VARIABLE=value...]
    local out=$1
    shift
    local run=(env QT_QPA_PLATFORM=offscreen LC_ALL=it_IT.UTF-8 "$@" "$build/benchmarks/startup/pravento_screenshots" "$out")
    # shellcheck disable=SC2016
    unshare --map-root-user --mount sh -c 'mount -t tmpfs tmpfs /home && mkdir /home/utente && cd /home/utente && HOME=/home/utente exec "$@"' \
        shoot "${run[@]}" 2>/dev/null || "${run[@]}"
}
shoot "$top/docs/screenshots"

scaled=$(mktemp -d)
trap 'rm -rf "$scaled"' EXIT
# The factor written out: a locale with a decimal comma would make "1,5", which Qt reads as 1.
for scale in 125:1.25 150:1.5 200:2; do
    percent=${scale%%:*}
    mkdir -p "$scaled/$percent"
    shoot "$scaled/$percent" QT_SCALE_FACTOR="${scale#*:}" >/dev/null
    for tab in sistema rubrica altre-utility; do
        cp "$scaled/$percent/$tab.png" "$top/docs/screenshots/$tab-$percent.png"
        echo "$top/docs/screenshots/$tab-$percent.png"
    done
done
