#!/usr/bin/env bash
# scripts/run.sh starts the program through scripts/with-display.sh: without a display it must
# find a free virtual one and say which, also when :99 (a common default) is taken. Here :99 is
# taken by an X server of this test's own (or already was), and the command run on the virtual
# display checks that a server answers there.
# Usage: free_display.sh SOURCE_DIR
set -euo pipefail
top=$1
fail() { echo "FAIL: $*"; exit 1; }
scratch=$(mktemp -d)
ours=
cleanup() {
    [[ -n $ours ]] && kill "$ours" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

if [[ ! -e /tmp/.X99-lock ]]; then
    Xvfb :99 -nolisten tcp >"$scratch/xvfb99.log" 2>&1 &
    ours=$!
    for _ in $(seq 100); do xdpyinfo -display :99 >/dev/null 2>&1 && break; sleep 0.1; done
fi
xdpyinfo -display :99 >/dev/null 2>&1 || fail ":99 could not be taken for the test"

status=0
env -u DISPLAY -u WAYLAND_DISPLAY bash "$top/scripts/with-display.sh" \
    sh -c 'xdpyinfo -display "$DISPLAY" >/dev/null && echo "$DISPLAY"' >"$scratch/out" 2>"$scratch/err" || status=$?
((status == 0)) || { cat "$scratch/err"; fail "with-display.sh ended with status $status"; }
used=$(cat "$scratch/out")
echo "said: $(cat "$scratch/err")"
[[ $used == :[0-9]* && $used != :99 ]] || fail "ran on '$used'"
grep -qF "virtual display $used " "$scratch/err" || fail "did not say it runs on $used"
echo "with :99 taken, ran on $used and said so"
