#!/usr/bin/env bash
# Installs the Debian package into a fresh, minimal Debian 12 root (debootstrap), as a user of a
# new machine would with apt-get, starts the installed program there on a virtual display,
# compares its first tab's pixels with those of the program as built, checks that the window
# and its desktop entry are one (WM_CLASS and StartupWMClass), then purges the package and
# checks that none of its files is left.
#
# It needs root, debootstrap and the Debian mirror apt uses here: it runs on CI (CI=true) or when
# asked for (PRAVENTO_TEST_FRESH=1), and is skipped (exit 77), saying why, where any is missing.
# PRAVENTO_PACKAGE names the .deb (scripts/package.sh prints it); the program as built is the one
# beside it in the package's build (src/app/pravento). PRAVENTO_TEST_DEBIAN_ROOT may name a fresh
# root made earlier, copied instead of made anew.
# Usage: fresh_install.sh WINDOW_SHOT
set -euo pipefail
shot=$1
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $* ($SECONDS s)"; }
[[ ${CI:-} == true || ${PRAVENTO_TEST_FRESH:-} == 1 ]] ||
    skip "makes a Debian root from the mirror (about 300 MB): runs with CI=true or PRAVENTO_TEST_FRESH=1 only"
[[ $(id -u) == 0 ]] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
deb=${PRAVENTO_PACKAGE:-}
[[ -f $deb ]] || fail "no package to install (PRAVENTO_PACKAGE='$deb'); scripts/package.sh makes it"
deb=$(realpath "$deb")
built=$(dirname "$deb")/src/app/pravento
[[ -x $built ]] || fail "no program as built beside the package: $built"

# The mirror this machine's apt uses, if it answers.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*debian\)\/*$/\1/p; s/^deb \(http[^ ]*debian\)\/* bookworm .*/\1/p' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null | head -1 || true)
mirror=${mirror:-http://deb.debian.org/debian}
/usr/bin/python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=20)' \
    "$mirror/dists/bookworm/Release" 2>/dev/null || skip "the Debian mirror $mirror does not answer"

scratch=$(mktemp -d /var/tmp/pravento-fresh.XXXXXX)
root=$scratch/root
pids=()
mounted=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
    rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

step "a fresh Debian 12 root"
if [[ -n ${PRAVENTO_TEST_DEBIAN_ROOT:-} ]]; then
    cp -a "$PRAVENTO_TEST_DEBIAN_ROOT" "$root"
else
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
        { tail -20 "$scratch/debootstrap.log"; fail "debootstrap"; }
fi
echo "$(in_root dpkg-query -W | wc -l) packages"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/.X11-unix"
for m in proc sys dev tmp/.X11-unix; do
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
done

step "apt-get install the package"
cp "$deb" "$root/tmp/"
before=$(in_root dpkg-query -W | wc -l)
in_root apt-get update -qq >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get update"; }
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >"$scratch/apt.log" 2>&1 ||
    { tail -30 "$scratch/apt.log"; fail "apt-get install"; }
echo "$(($(in_root dpkg-query -W | wc -l) - before)) packages installed with it"
in_root dpkg -L pravento | grep -vx "/." | sort >"$scratch/files"

step "the installed program and the built one on one virtual display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
pids+=($!)
for _ in $(seq 300); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || fail "Xvfb did not start"
display=:$(cat "$scratch/display")

wait_window() { # NAME: the id of the first visible window with that title
    for _ in $(seq 600); do
        id=$(DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) &&
            [[ -n $id ]] && { echo "$id"; return; }
        sleep 0.1
    done
    return 1
}
# Starts a program (the command given), closes its About window, takes the main window's picture
# into FILE and its WM_CLASS into FILE.class, and ends the program.
picture() { # FILE COMMAND...
    local file=$1 pid main about X Y
    shift
    "$@" >"$file.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    main=$(wait_window "Pravento 1.0") || { cat "$file.log"; fail "no main window"; }
    about=$(wait_window "About ") || fail "no About window"
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$about")"
    DISPLAY=$display xdotool mousemove --sync $((X + 352)) $((Y + 268)) click 1
    for _ in $(seq 100); do DISPLAY=$display xdotool search --onlyvisible --name '^About $' >/dev/null || break; sleep 0.1; done
    DISPLAY=$display xdotool mousemove --sync 0 0
    sleep 1
    DISPLAY=$display QT_QPA_PLATFORM=xcb "$shot" grab "$main" "$file" || fail "no picture of the main window"
    DISPLAY=$display xprop -id "$main" WM_CLASS >"$file.class"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
# Both started from a folder of the same name, with the same locale and no sound server.
start=$(mktemp -d /var/tmp/pravento-start.XXXXXX)
mkdir -p "$root$start" "$root/tmp/runtime"
chmod 700 "$root/tmp/runtime"
trap 'cleanup; rm -rf "$start"' EXIT
picture "$scratch/built.png" env -i PATH=/usr/bin:/bin HOME="$start" DISPLAY="$display" LC_ALL=C.UTF-8 \
    XDG_RUNTIME_DIR="$root/tmp/runtime" sh -c "cd $start && exec $built"
picture "$scratch/installed.png" chroot "$root" env -i PATH=/usr/bin:/bin HOME="$start" DISPLAY="$display" \
    LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=/tmp/runtime sh -c "cd $start && exec /usr/bin/pravento"

# The clock's seconds, a volume's free bytes and the root's disk may differ between the two: two
# runs of the built program differed in 0.2 % of the pixels, the installed one from the built one
# in 0.8 %. A face of another width moves every caption: with only fonts-dejavu-core's faces the
# built program differed from itself in 2.9 %.
share=$(QT_QPA_PLATFORM=offscreen "$shot" diff "$scratch/built.png" "$scratch/installed.png") || fail "no comparison"
echo "pixels that differ: $share (at most ${PRAVENTO_FRESH_LIMIT:-0.015})"
awk -v s="$share" -v l="${PRAVENTO_FRESH_LIMIT:-0.015}" 'BEGIN { exit !(s <= l) }' ||
    { cp "$scratch"/*.png "${TMPDIR:-/tmp}/" 2>/dev/null; fail "the installed program's first tab is not drawn as the built one's (pictures in ${TMPDIR:-/tmp})"; }

step "window and launcher are one"
class=$(sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"$/\2/p' "$scratch/installed.png.class")
entry=$(grep -l '^Exec=pravento' "$root"/usr/share/applications/*.desktop)
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
[[ -n $class && $class == "$wmclass" ]] || fail "the window's class is '$class', its desktop entry's StartupWMClass '$wmclass'"

step "apt-get purge"
in_root apt-get purge -y -qq pravento >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get purge"; }
left=()
while read -r path; do
    [[ -e $root$path || -L $root$path ]] || continue
    # A folder may stay only when another package shares it.
    [[ -d $root$path ]] && in_root dpkg -S "$path" >/dev/null 2>&1 && continue
    left+=("$path")
done <"$scratch/files"
((${#left[@]} == 0)) || fail "left after purge: ${left[*]}"
echo "installed in a fresh Debian 12, drawn as built, purged: nothing left ($SECONDS s)"
