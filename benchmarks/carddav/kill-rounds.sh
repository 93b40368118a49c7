#!/usr/bin/env bash
# Kills the sync with SIGKILL at a random moment, syncs again to the end, and checks both sides.
# Each round starts a new archive file and a new address book: CARDS cards new here and CARDS
# others new there. Rounds from the second half on first sync them fully, then edit and delete
# cards on both sides (EDITS of each kind on each side, all different cards), and kill the sync
# that carries those changes. The kill comes when the sync's progress has reached a random
# fraction of its total (0 included: while it still lists the server), sent from outside while
# the sync goes on, so it lands wherever the sync is by then: between two requests, during one,
# inside a commit. After each round: every card expected on each side exactly once, nothing
# else, and the records in the archive's file (read by the sqlite3 tool) one per card.
#   ROUNDS (20), CARDS (1000: 2,000 in all), EDITS (25), SEED (the time; printed, to replay a
#   run), SERVER: memdav (default), radicale or xandikos. DRIVER: the sync_driver program.
# Exit 0 when every round checked right.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
driver=${DRIVER:-$build/tests/carddav/sync_driver}
rounds=${ROUNDS:-20}
cards=${CARDS:-1000}
edits=${EDITS:-25}
seed=${SEED:-$(date +%s)}
server=${SERVER:-memdav}
RANDOM=$seed
echo "seed $seed: $rounds rounds, $cards cards each side, $server; load average $(cut -d' ' -f1-3 /proc/loadavg)"

work=$(mktemp -d)
pid=
cleanup() {
    local status=$?
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && { wait "$pid" 2>/dev/null || true; }
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export PV_DAV_USER=mario PV_DAV_PASSWORD=segreto-di-prova
home=/mario/
mkdir "$work/store"
case $server in
memdav)
    python3 "$top/benchmarks/carddav/memdav.py" --port "$port" --user mario --password segreto-di-prova \
        >"$work/server.log" 2>&1 &
    ;;
radicale)
    echo 'mario:segreto-di-prova' >"$work/users"
    ${EATMYDATA:-eatmydata} radicale --server-hosts "127.0.0.1:$port" --storage-filesystem-folder "$work/store" \
        --auth-type htpasswd --auth-htpasswd-filename "$work/users" --auth-htpasswd-encryption plain \
        --logging-level warning >"$work/server.log" 2>&1 &
    ;;
xandikos)
    ${EATMYDATA:-eatmydata} xandikos --defaults -d "$work/store" -l 127.0.0.1 -p "$port" >"$work/server.log" 2>&1 &
    export PV_DAV_USER= PV_DAV_PASSWORD=
    home=/user/contacts/
    ;;
*)
    echo "SERVER: memdav, radicale or xandikos" >&2
    exit 2
    ;;
esac
pid=$!
auth=()
[[ -n $PV_DAV_USER ]] && auth=(-u "$PV_DAV_USER:$PV_DAV_PASSWORD")
for _ in $(seq 300); do
    curl -s -o /dev/null "${auth[@]}" "http://127.0.0.1:$port/" && break
    sleep 0.1
done

# A sync to its end; its last lines shown when it fails.
sync_to_end() {
    if ! "$driver" sync "$1" "$2" >"$work/sync.log" 2>&1; then
        echo "WRONG: a sync did not go through:" >&2
        tail -3 "$work/sync.log" >&2
        return 1
    fi
    grep '^finished\|^records' "$work/sync.log" | sed 's/^/    /'
}

# A sync killed once its progress passes $3 thousandths of its total. Prints where it was.
sync_killed() {
    local at=$3 done total line
    coproc SYNC { exec "$driver" sync "$1" "$2" 2>&1; }
    local spid=$SYNC_PID
    while IFS= read -r line <&"${SYNC[0]}"; do
        if [[ $line == progress* ]]; then
            read -r _ done total <<<"$line"
            if ((total > 0 && done * 1000 >= at * total)); then
                kill -KILL "$spid"
                wait "$spid" 2>/dev/null || true
                echo "    killed at $done of $total"
                return 0
            fi
        elif [[ $line == finished* ]]; then
            wait "$spid" 2>/dev/null || true
            echo "    ended before the kill: $line"
            return 0
        fi
    done
    wait "$spid" 2>/dev/null || true
    echo "    ended before the kill"
}

# Both sides against the cards expected, and the records' table as any SQLite tool reads it.
check() {
    local archive=$1 book=$2 expected
    expected=$(wc -l <"$work/expected")
    if ! "$driver" check "$archive" "$book" "$work/expected" | sed 's/^/    /'; then
        return 1
    fi
    local q
    q=$(sqlite3 "$archive" "SELECT (SELECT count(*) FROM Sincronizzazione),
            (SELECT count(*) FROM Sincronizzazione WHERE token IS NOT NULL),
            (SELECT count(*) FROM SchedeSincronizzate), (SELECT count(DISTINCT href) FROM SchedeSincronizzate),
            (SELECT count(DISTINCT card) FROM SchedeSincronizzate),
            (SELECT count(*) FROM SchedeSincronizzate WHERE card NOT IN (SELECT rowid FROM Nomi)),
            (SELECT count(*) FROM Nomi)")
    if [[ $q != "1|1|$expected|$expected|$expected|0|$expected" ]]; then
        echo "WRONG: the records read by sqlite3 (book rows, with a token, records, hrefs, cards, dangling," \
            "cards in Nomi): $q for $expected cards" >&2
        return 1
    fi
}

failed=0
for ((round = 1; round <= rounds; round++)); do
    archive=$work/round$round.pdb
    book=http://127.0.0.1:$port${home}round$round/
    curl -sf -o /dev/null "${auth[@]}" -X MKCOL -H 'Content-Type: application/xml' \
        --data '<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>' \
        "$book"
    "$driver" fill "$archive" "$book" "$cards" "$work/expected"
    at=$((RANDOM % 1000))
    if ((round > rounds / 2)); then
        echo "round $round: a full sync, then $edits edits and $edits deletions each side, killed at $at/1000"
        sync_to_end "$archive" "$book" >/dev/null
        "$driver" change "$archive" "$book" "$((seed + round))" "$edits" "$work/expected"
    else
        echo "round $round: the first sync killed at $at/1000"
    fi
    sync_killed "$archive" "$book" "$at"
    if ! sync_to_end "$archive" "$book" || ! check "$archive" "$book"; then
        echo "round $round WRONG (seed $seed)"
        failed=$((failed + 1))
    fi
done
echo "$((rounds - failed)) passed, $failed failed"
((failed == 0))
