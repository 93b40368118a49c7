#!/usr/bin/env bash
# Installs what building, running and testing Pravento need on Debian 12 (run as root).
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache clang-format
    qt6-base-dev qt6-multimedia-dev qt6-svg-dev libqt6sql6-sqlite qt6-tools-dev qt6-tools-dev-tools
    qt6-qpa-plugins qt6-wayland libgl-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
    locales xvfb xauth dbus dbus-x11 python3-dbusmock
    pulseaudio pulseaudio-utils sox hyperfine libbenchmark-dev
    qt6-translations-l10n libblkid-dev e2fsprogs
    libglib2.0-dev gsettings-desktop-schemas cinnamon-desktop-data mate-desktop-common xfconf nodejs
    acl attr ccrypt
    libsqlite3-dev sqlite3 qt6-serialport-dev
    libwmf-dev fonts-urw-base35
    librsvg2-bin man-db lintian appstream desktop-file-utils xdotool strace
    # Debian's Qt recommends its GTK platform theme: the desktop's file dialog is tested with it.
    qt6-gtk-platformtheme libgtk-3-dev
    # And through the XDG portal, as Qt shows it where the desktop asks for the portal.
    qt6-xdgdesktopportal-platformtheme
    openbox x11-utils x11-xserver-utils
    # A Wayland compositor that scales its screen, for the scaled windows on Wayland.
    weston
    # The address book's sync: real CardDAV servers for its tests, a client to compare with,
    # the desktop keyring's library, openssl for a test certificate, curl for the scripts that sync.
    radicale xandikos vdirsyncer qtkeychain-qt6-dev libqt6keychain1 gnome-keyring openssl eatmydata curl
)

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
if ! locale -a 2>/dev/null | grep -qi '^it_IT\.utf-\?8$'; then
    sed -i 's/^# *\(it_IT.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^it_IT.UTF-8 UTF-8' /etc/locale.gen || echo 'it_IT.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
fi
