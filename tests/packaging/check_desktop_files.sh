#!/usr/bin/env bash
# Installs the build into a scratch folder and reads what it gives the desktop as the desktop's
# own validators read it: the desktop entry, the software-centre metadata with the entry and the
# icon it names, the manual pages, and the icon drawn at each size.
# Usage: check_desktop_files.sh BUILD_DIR PREFIX APP_ID
set -euo pipefail
build=$1 prefix=$2 id=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build" >/dev/null
tree=$scratch$prefix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

entry=$tree/share/applications/$id.desktop
if ! out=$(desktop-file-validate "$entry" 2>&1) || [[ -n $out ]]; then
    fail "desktop-file-validate $entry:"$'\n'"$out"
fi

# validate-tree also checks that the metadata's desktop entry and icon are installed beside it.
metainfo=$tree/share/metainfo/$id.metainfo.xml
[[ -f $metainfo ]] || fail "no $metainfo"
if ! out=$(appstreamcli validate-tree --pedantic --no-net "$tree" 2>&1) || grep -Eq '^\s*[EWIP]:' <<<"$out"; then
    fail "appstreamcli validate-tree --pedantic:"$'\n'"$out"
fi
for lang in it en; do
    grep -q "<summary xml:lang=\"$lang\">\|<summary>" "$metainfo" || fail "no summary for $lang"
done
version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo")
program_version=$(QT_QPA_PLATFORM=offscreen "$build/src/app/pravento" --version)
[[ "Pravento $version" == "$program_version" ]] || fail "release $version, program says '$program_version'"

# Each page is read by man as a user would, warnings on; each names the options the program takes.
for page in "$tree/share/man/man1/pravento.1.gz" "$tree/share/man/it/man1/pravento.1.gz"; do
    [[ -f $page ]] || { fail "no $page"; continue; }
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$scratch/warnings") || fail "man $page"
    [[ -s $scratch/warnings ]] && fail "man warns on $page: $(cat "$scratch/warnings")"
    for option in --help --help-all --version -platform; do
        grep -q -- "$option" <<<"$text" || fail "$page does not name $option"
    done
done
grep -q 'orologio con allarme' <(LC_ALL=C.UTF-8 man -l "$tree/share/man/it/man1/pravento.1.gz" 2>/dev/null) ||
    fail "the Italian page is not in Italian"

# The bitmaps: a PNG of each size a menu asks for (width and height from the PNG header).
for size in 16 22 24 32 48 64 128 256; do
    png=$tree/share/icons/hicolor/${size}x${size}/apps/pravento.png
    [[ -f $png ]] || { fail "no $png"; continue; }
    read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$png")
    [[ $w == "$size" && $h == "$size" ]] || fail "$png is ${w}x$h"
done

((failures == 0)) && echo "desktop files: all checks passed"
exit $((failures > 0))
