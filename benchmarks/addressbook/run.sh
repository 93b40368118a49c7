#!/usr/bin/env bash
# The address book on 100,000 generated cards: each command's time against the sqlite3 tool
# running the same query on the same file in the same run, and the peak memory with 1,000 and
# with 100,000 cards. Prints figures; asserts nothing.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
bin="$build/benchmarks/addressbook/bench_archive"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} LC_ALL=it_IT.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/small" "$work/big"
"$bin" --make 1000 "$work/small/Pravdb1.mdb"
"$bin" --make 100000 "$work/big/Pravdb1.mdb"
db="$work/big/Pravdb1.mdb"
ls -l "$db" | awk '{printf "archive of 100,000 cards: %.1f MiB\n", $5/1048576}'

"$bin" --measure "$db" | tee "$work/program.txt"

# The same work for the sqlite3 tool (its own start-up included). It has no Italian order of
# its own, so it sorts and compares with its case-blind NOCASE order.
last=$(sqlite3 "$db" "SELECT max(rowid) FROM Nomi")
hyperfine -N --warmup 2 --runs 15 --export-json "$work/cli.json" \
    -n load "sqlite3 $db 'SELECT rowid FROM Nomi ORDER BY Cognome COLLATE NOCASE'" \
    -n ordina_cognome "sqlite3 $db 'SELECT rowid FROM Nomi ORDER BY Cognome COLLATE NOCASE'" \
    -n ordina_societa "sqlite3 $db 'SELECT rowid FROM Nomi ORDER BY \"Società\" COLLATE NOCASE'" \
    -n ordina_cap "sqlite3 $db 'SELECT rowid FROM Nomi ORDER BY \"Cod postale\" COLLATE NOCASE'" \
    -n ordina_citta "sqlite3 $db 'SELECT rowid FROM Nomi ORDER BY \"Città\" COLLATE NOCASE'" \
    -n step "sqlite3 $db 'SELECT * FROM Nomi WHERE rowid = 50000'" \
    -n last "sqlite3 $db 'SELECT * FROM Nomi WHERE rowid = $last'" \
    -n search "sqlite3 $db \"SELECT * FROM Nomi WHERE Cognome >= 'Ma' COLLATE NOCASE ORDER BY Cognome COLLATE NOCASE LIMIT 1\"" \
    >/dev/null

python3 - "$work/program.txt" "$work/cli.json" <<'PY'
import json, sys
program = {}
for line in open(sys.argv[1]):
    k, v = line.split(' ', 1)
    try:
        program[k] = float(v)
    except ValueError:
        pass
cli = {r['command']: r['median'] * 1000 for r in json.load(open(sys.argv[2]))['results']}
print(f"{'command':16} {'program ms':>11} {'sqlite3 ms':>11} {'ratio':>6}")
for k, c in cli.items():
    p = program[k]
    print(f"{k:16} {p:11.2f} {c:11.2f} {p / c:6.2f}")
PY

for n in small big; do
    /usr/bin/time -f "peak memory, archive loaded ($n): %M KiB" "$bin" --load "$work/$n/Pravdb1.mdb" >/dev/null
done

# Notes of 256 KiB and 1 MiB, one word without a blank and words of 7 letters: the time to show
# the card and to scroll the note to its end.
mkdir -p "$work/note"
for kib in 256 1024; do
    for kind in "" blanks; do
        rm -f "$work/note/Pravdb1.mdb"
        "$bin" --note "$work/note/Pravdb1.mdb" "$kib" $kind
    done
done
