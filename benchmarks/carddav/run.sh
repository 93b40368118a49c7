#!/usr/bin/env bash
# The sync's figures against a CardDAV server on this machine, whole runs timed:
#   1. bench_carddav: between real archive files, a first sync of CARDS cards up, the same book
#      down into a new archive, a sync with no change and one with a card edited on each side,
#      each with its time, longest event-loop stall and peak memory;
#   2. vdirsyncer, another CardDAV client, doing the same first sync up and down with the same
#      cards (skipped with NO_VDIRSYNCER=1).
# CARDS: 10,000 unless given. SERVER: xandikos (the default), radicale, or memdav. SEEDED=1 (Radicale):
# the book is filled in one request and the syncs start from it (a first sync down, then a first sync
# of the full archive), since sending 10,000 cards one at a time takes Radicale hours here.
# Both Debian servers sync every file they write to disk, which on a shared machine costs about
# 0.1 s a card and hides the protocol's own time: they run under eatmydata unless FSYNC=1 (the
# program's own archive file is written as always). Even so they slow down as the book grows
# (a git commit or a file per card); memdav.py, beside this script, keeps its books in memory,
# so that thousands of cards measure the clients rather than the server.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
cards=${CARDS:-10000}
server=${SERVER:-xandikos}
bench=$build/benchmarks/carddav/bench_carddav
cmake --build "$build" --target bench_carddav >/dev/null

work=$(mktemp -d)
pid=
cleanup() {
    local status=$? # the run's, not the stopped server's
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && { wait "$pid" 2>/dev/null || true; }
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
mkdir "$work/bin"
if [[ -z "${FSYNC:-}" ]] && command -v eatmydata >/dev/null; then
    for s in radicale xandikos; do
        printf '#!/bin/sh\nexec eatmydata /usr/bin/%s "$@"\n' "$s" >"$work/bin/$s"
        chmod +x "$work/bin/$s"
    done
    export PATH="$work/bin:$PATH"
fi

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $cards cards; $server"
/usr/bin/time -f "whole run: %e s, peak memory %M KiB (the larger of the program and the server it starts)" "$bench" "$cards" "$server" ${SEEDED:+seeded}

[[ -n "${NO_VDIRSYNCER:-}" ]] && exit 0
# The same first sync by vdirsyncer, against a server of the same kind started here.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir "$work/store" "$work/down"
auth=()
if [[ $server == memdav ]]; then
    python3 "$top/benchmarks/carddav/memdav.py" --port "$port" --user mario --password segreto-di-prova \
        >"$work/server.log" 2>&1 &
    book=/mario/vdir/
    auth=(-u mario:segreto-di-prova)
    login=$'username = "mario"\npassword = "segreto-di-prova"'
elif [[ $server == radicale ]]; then
    echo 'mario:segreto-di-prova' >"$work/users"
    radicale --server-hosts "127.0.0.1:$port" --storage-filesystem-folder "$work/store" --auth-type htpasswd \
        --auth-htpasswd-filename "$work/users" --auth-htpasswd-encryption plain --logging-level warning \
        >"$work/server.log" 2>&1 &
    book=/mario/vdir/
    auth=(-u mario:segreto-di-prova)
    login=$'username = "mario"\npassword = "segreto-di-prova"'
else
    xandikos --defaults -d "$work/store" -l 127.0.0.1 -p "$port" >"$work/server.log" 2>&1 &
    book=/user/contacts/vdir/
    login=
fi
pid=$!
for _ in $(seq 300); do
    curl -s -o /dev/null "${auth[@]}" "http://127.0.0.1:$port/" && break
    sleep 0.1
done
curl -sf -o /dev/null "${auth[@]}" -X MKCOL -H 'Content-Type: application/xml' \
    --data '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>' \
    "http://127.0.0.1:$port$book"
"$bench" --cards "$work/up" "$cards"
cat >"$work/config" <<EOF
[general]
status_path = "$work/status/"

[pair up]
a = "here_up"
b = "there"
collections = null

[pair down]
a = "here_down"
b = "there"
collections = null

[storage here_up]
type = "filesystem"
path = "$work/up/"
fileext = ".vcf"

[storage here_down]
type = "filesystem"
path = "$work/down/"
fileext = ".vcf"

[storage there]
type = "carddav"
url = "http://127.0.0.1:$port$book"
$login
EOF
vdirsyncer -c "$work/config" discover up down >/dev/null 2>&1 </dev/null || true
/usr/bin/time -f "vdirsyncer first sync up, $cards cards: %e s, peak memory %M KiB" \
    vdirsyncer -c "$work/config" -v ERROR sync up
/usr/bin/time -f "vdirsyncer first sync down: %e s, peak memory %M KiB" \
    vdirsyncer -c "$work/config" -v ERROR sync down
# Both of vdirsyncer's syncs counted too: the cards on the server, and those it brought down.
there=$(curl -sf "${auth[@]}" -X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' \
    --data '<propfind xmlns="DAV:"><prop><resourcetype/><getetag/></prop></propfind>' "http://127.0.0.1:$port$book" |
    python3 -c 'import sys, xml.etree.ElementTree as ET
r = ET.parse(sys.stdin).getroot().iter("{DAV:}response")
print(sum(x.find(".//{DAV:}collection") is None and bool(x.findtext(".//{DAV:}getetag")) for x in r))')
down=$(find "$work/down" -name '*.vcf' | wc -l)
echo "vdirsyncer's cards: $there on the server, $down down"
if [[ $there != "$cards" || $down != "$cards" ]]; then
    echo "WRONG: vdirsyncer's sync did not move $cards cards each way" >&2
    exit 1
fi
