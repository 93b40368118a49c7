#!/usr/bin/env bash
# The address book on 100,000 generated cards: each command's time against the same query
# through SQLite's C API on the same file in the same run, and the peak memory with 1,000 and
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

# The same work through SQLite's C API on the open file, timed the same way inside one process:
# no tool's start-up in its figures.
"$bin" --sqlite "$db" >"$work/sqlite.txt"

python3 - "$work/program.txt" "$work/sqlite.txt" <<'PY'
import sys
def figures(path):
    out = {}
    for line in open(path):
        k, v = line.split(' ', 1)
        try:
            out[k] = float(v)
        except ValueError:
            pass
    return out
program, sqlite = figures(sys.argv[1]), figures(sys.argv[2])
print(f"{'command':16} {'program ms':>11} {'SQLite ms':>11} {'ratio':>7}")
for k, c in sqlite.items():
    p = program[k]
    ratio = f"{p / c:7.2f}" if c > 0 else "      -"
    print(f"{k:16} {p:11.4f} {c:11.4f} {ratio}")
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
