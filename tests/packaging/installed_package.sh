#!/usr/bin/env bash
# Installs the Debian package on this machine with apt-get, as a user would, runs the installed
# program on a virtual display, opens its help and plays its alarm sound from what the package put
# in /usr/share, then purges the package and checks that none of its files is left.
#
# It changes the machine's /usr, so it runs only where that is wanted: on CI's throw-away machine
# (CI=true) or when asked for (PRAVENTO_TEST_INSTALL=1); elsewhere it is skipped (exit 77).
# PRAVENTO_PACKAGE names the .deb (scripts/package.sh prints it).
set -euo pipefail
skip() { echo "SKIP: $*"; exit 77; }
[[ ${CI:-} == true || ${PRAVENTO_TEST_INSTALL:-} == 1 ]] ||
    skip "installs into /usr: runs with CI=true or PRAVENTO_TEST_INSTALL=1 only"
[[ $(id -u) == 0 ]] || skip "apt-get install needs root"
deb=${PRAVENTO_PACKAGE:-}
[[ -f $deb ]] || { echo "FAIL: no package to install (PRAVENTO_PACKAGE='$deb'); scripts/package.sh makes it"; exit 1; }
[[ -n ${PRAVENTO_TEST_SINK:-} ]] || { echo "FAIL: no test sound server (PRAVENTO_TEST_SINK); scripts/test.sh starts one"; exit 1; }
if dpkg-query -W -f='${Status}' pravento 2>/dev/null | grep -q 'install ok installed'; then
    skip "pravento is installed already; this test would purge it"
fi

scratch=$(mktemp -d)
pids=()
program=""
stop_program() { # the program first, then strace, which would otherwise leave it running
    [[ -n $program ]] || return 0
    for pid in $(ps -o pid= --ppid "$program"); do kill "$pid" 2>/dev/null || true; done
    sleep 1
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
}
cleanup() {
    stop_program
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    dpkg-query -W pravento >/dev/null 2>&1 && apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pravento >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }
export DEBIAN_FRONTEND=noninteractive

step "apt-get install $deb"
deb=$(realpath "$deb")
if ! apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$scratch/apt.log" 2>&1; then
    apt-get update -qq && apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get install"; }
fi
dpkg -L pravento | grep -vx "/." | sort >"$scratch/files"
for f in /usr/bin/pravento /usr/share/pravento/help/Pravent1.html /usr/share/pravento/sounds/Campanel.wav; do
    grep -qx "$f" "$scratch/files" || fail "the package does not hold $f"
done

step "start /usr/bin/pravento on Xvfb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 300); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$scratch/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A session bus of its own: with none, the program would start one that outlives it.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
pids+=($(sed -n 2p <<<"$bus"))
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
# Started from a folder with no bell of its own, as from the desktop's menu: the alarm sound is
# then the one the package installed. strace records every file the program opens.
mkdir "$scratch/home"
(cd "$scratch/home" && exec env LC_ALL=it_IT.UTF-8 strace -f -qq -e trace=openat -o "$scratch/opened" \
    /usr/bin/pravento >"$scratch/pravento.log" 2>&1) &
program=$!

wait_window() { # NAME: the id of the first visible window with that title
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n $id ]] && { echo "$id"; return; }
        sleep 0.1
    done
    return 1
}
main=$(wait_window "Pravento 1.0") || { cat "$scratch/pravento.log"; fail "no main window 'Pravento 1.0'"; }
about=$(wait_window "About ") || fail "no About window at start-up"
# The About window greets the user first; its "Chiudi" stands at (352, 268) from its corner.
eval "$(xdotool getwindowgeometry --shell "$about")"
xdotool mousemove --sync $((X + 352)) $((Y + 268)) click 1
for _ in $(seq 100); do xdotool search --onlyvisible --name '^About $' >/dev/null || break; sleep 0.1; done
xdotool search --onlyvisible --name '^About $' >/dev/null && fail "the About window did not close"

step "help from the menu Guida > Sommario"
xdotool windowfocus --sync "$main" key alt+g
sleep 0.5
xdotool key s
# The help window takes the title of the page it shows.
title=$(sed -n 's:.*<title>\(.*\)</title>.*:\1:p' /usr/share/pravento/help/Pravent1.html)
help=$(wait_window "$title") || fail "no help window '$title'"
grep -Eq 'openat\(.*"/usr/share/pravento/help/Pravent1.html", .*\) = [0-9]' "$scratch/opened" || fail "the help was not read from /usr/share/pravento/help"
echo "help window $help"

step "the alarm sound, played by its test button"
parec -d "$PRAVENTO_TEST_SINK.monitor" --format=s16le --rate=22050 --channels=1 >"$scratch/rec.raw" &
recorder=$!
pids+=($recorder)
sleep 0.5
# The alarm's test button ("...", cmdProvaSuono) stands at (168, 271) from the window's corner,
# menu bar included. The help window opens in the middle of the screen, over the main window:
# the main window is raised first.
xdotool windowraise "$main"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --sync $((X + 168)) $((Y + 271)) click 1
sleep 3
kill "$recorder"
grep -Eq 'openat\(.*"/usr/share/pravento/sounds/Campanel.wav", .*\) = [0-9]' "$scratch/opened" ||
    fail "the alarm sound was not read from /usr/share/pravento/sounds"
rms=$(sox -t raw -r 22050 -e signed -b 16 -c 1 "$scratch/rec.raw" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
echo "recorded RMS amplitude: $rms"
awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "nothing was heard on the sound server"

step "purge"
stop_program
apt-get purge -y -qq -o DPkg::Lock::Timeout=300 pravento >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get purge"; }
left=() folders=()
while read -r path; do
    if [[ -d $path && ! -L $path ]]; then
        folders+=("$path")
    elif [[ -e $path || -L $path ]]; then
        left+=("$path")
    fi
done <"$scratch/files"
# A folder may stay only when another package shares it.
if ((${#folders[@]})); then
    shared=$(dpkg -S "${folders[@]}" 2>/dev/null | sed 's/.*: //' || true)
    for path in "${folders[@]}"; do
        grep -qxF "$path" <<<"$shared" || left+=("$path/")
    done
fi
((${#left[@]} == 0)) || fail "left after purge: ${left[*]}"
echo "installed, ran, purged: nothing left"
