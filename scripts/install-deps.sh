#!/usr/bin/env bash
# Installs the Debian 12 packages one purpose needs (run as root):
#   install-deps.sh run      build the program and start it (scripts/run.sh)
#   install-deps.sh build    build the program only
#   install-deps.sh package  build the Debian package and check it (scripts/package.sh)
#   install-deps.sh test     everything: the test suite, its servers, the benchmarks (the default)
# PRINT=1 prints the packages instead of installing them.
set -euo pipefail

purpose=${1:-test}

# What compiling the program and drawing its icons take.
build=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-serialport-dev libgl-dev
    libglib2.0-dev libblkid-dev libsqlite3-dev libwmf-dev qtkeychain-qt6-dev
    librsvg2-bin
)
# What the built program loads when it runs: the window system's plugins, the address book's
# SQLite driver, GStreamer's elements for the alarm and the media viewer, Qt's texts in Italian,
# and the faces the windows are laid out for.
runtime=(
    qt6-qpa-plugins libqt6sql6-sqlite
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
    qt6-translations-l10n
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
)
# A virtual display for scripts/run.sh where there is no screen.
display=(xvfb xauth)
# The package's own tools: Debian's build flags and library dependencies, and its checker.
package=(dpkg-dev file lintian)
# Everything the test suite, its servers and the benchmarks use.
test=(
    ccache clang-format
    qt6-tools-dev qt6-tools-dev-tools qt6-wayland
    gstreamer1.0-libav fonts-urw-base35
    locales dbus dbus-x11 python3-dbusmock
    pulseaudio pulseaudio-utils sox hyperfine libbenchmark-dev
    e2fsprogs gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf nodejs
    acl attr ccrypt sqlite3
    man-db appstream desktop-file-utils xdotool x11-utils x11-xserver-utils strace
    # Debian's Qt recommends its GTK platform theme: the desktop's file dialog is tested with it.
    qt6-gtk-platformtheme libgtk-3-dev
    # And through the XDG portal, as Qt shows it where the desktop asks for the portal.
    qt6-xdgdesktopportal-platformtheme
    openbox
    # A screen reader's view of the windows: the accessibility bus and its Python client.
    at-spi2-core python3-pyatspi
    # A Wayland compositor that scales its screen, for the scaled windows on Wayland.
    weston
    # The address book's sync: real CardDAV servers for its tests, a client to compare with,
    # the desktop keyring, openssl for a test certificate, curl for the scripts that sync.
    radicale xandikos vdirsyncer libqt6keychain1 gnome-keyring openssl eatmydata curl
    # A fresh Debian root for the test that installs the package into it.
    debootstrap
    # The fuzz targets are built with clang's libFuzzer (scripts/fuzz.sh).
    clang libclang-rt-14-dev
)

case $purpose in
run) packages=("${build[@]}" "${runtime[@]}" "${display[@]}") ;;
build) packages=("${build[@]}") ;;
package) packages=("${build[@]}" "${package[@]}") ;;
test) packages=("${build[@]}" "${runtime[@]}" "${display[@]}" "${package[@]}" "${test[@]}") ;;
*)
    echo "usage: $0 [run|build|package|test]" >&2
    exit 2
    ;;
esac

if [[ -n ${PRINT:-} ]]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests and the program's date formats run under the Italian locale.
if [[ $purpose == test ]] && ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
    sed -i 's/^# *\(it_IT.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^it_IT.UTF-8 UTF-8' /etc/locale.gen || echo 'it_IT.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
fi
