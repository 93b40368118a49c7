#!/usr/bin/env bash
# Import of a vCard file into a new archive and export of the archive to a vCard file, for
# 1,000 and 100,000 cards, and of one card of 100 notes of almost 1 MiB each (a 100 MB file): the step's own seconds, the whole run's seconds, its processor
# seconds (user + system; what a loaded machine does not stretch) and its peak memory.
#   benchmarks/vcard/run.sh [build dir] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
tool=$build/benchmarks/vcard/bench_vcard_transfer
[[ -x $tool ]] || { echo "build the benchmarks first: $tool is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pv-vcard-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Prints "step-seconds run-seconds cpu-seconds peak-KiB".
measure() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" > "$work/out"
    read -r e u s m < "$work/time"
    echo "$(cut -d' ' -f1 "$work/out") $e $(echo "$u + $s" | bc -l) $m"
}

printf '%-8s %8s %10s %10s %10s %10s\n' step cards "step s" "run s" "cpu s" "peak KiB"
for cards in 1000 100000; do
    "$tool" make "$cards" "$work/in.vcf"
    for round in $(seq "$rounds"); do
        rm -f "$work/a.mdb" "$work/out.vcf"
        read -r s r c m < <(measure "$tool" import "$work/in.vcf" "$work/a.mdb")
        printf '%-8s %8d %10s %10s %10s %10s\n' import "$cards" "$s" "$r" "$c" "$m"
        read -r s r c m < <(measure "$tool" export "$work/a.mdb" "$work/out.vcf")
        printf '%-8s %8d %10s %10s %10s %10s\n' export "$cards" "$s" "$r" "$c" "$m"
    done
    cmp -s "$work/in.vcf" "$work/out.vcf" && echo "($cards cards: the export equals the imported file)"
done
# One huge card among small ones: the time and memory of reading it must not grow with its size.
"$tool" big 100 "$work/big.vcf"
for round in $(seq "$rounds"); do
    rm -f "$work/a.mdb"
    read -r s r c m < <(measure "$tool" import "$work/big.vcf" "$work/a.mdb")
    printf '%-8s %8s %10s %10s %10s %10s\n' import "big" "$s" "$r" "$c" "$m"
done
echo "(big: $(cut -d' ' -f2 "$work/out") imported, $(cut -d' ' -f3 "$work/out") skipped, of a file of $(stat -c %s "$work/big.vcf") bytes)"
ls -l "$work/in.vcf" | awk '{ print "file of 100,000 cards: " $5 " bytes" }'
