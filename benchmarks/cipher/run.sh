#!/usr/bin/env bash
# Encoding and decoding a large text file by both ways (replaced: one name; in place: a
# file with a second name), each timed against `cat file > copy; sync` on the same file
# in the same run, with ccrypt on it for reference, and the peak memory of each command;
# then the viewer on a 1 GiB file and on a file that is one 60 MB line.
#   benchmarks/cipher/run.sh [build dir] [size in MiB] [rounds] [viewer file MiB]
set -euo pipefail
build=${1:-build}
size_mib=${2:-256}
rounds=${3:-3}
viewer_mib=${4:-1024}
tool=$build/benchmarks/cipher/bench_cipher_file
viewer=$build/benchmarks/cipher/bench_cipher_viewer
[[ -x $tool ]] || { echo "build the benchmarks first: $tool is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pv-cipher-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/testo.txt

# Text: base64 of random bytes in 76-column lines, some signs turned into blanks (the
# last head cuts the pipe short on purpose).
set +o pipefail
head -c $((size_mib * 1024 * 1024 * 3 / 4 + 4096)) /dev/urandom | base64 -w 76 | tr '+' ' ' |
    head -c $((size_mib * 1024 * 1024)) > "$file"
set -o pipefail
cp "$file" "$work/original"

# Runs a command; prints "seconds peak-KiB", then whatever the command printed (the
# cipher tool: the seconds until the command returned). Each starts with the disk
# settled: the space freed by the command before (a discard on some mounts) and any
# other pending writes would otherwise land on the timed one.
measure() {
    local start end
    sync
    start=$(date +%s.%N)
    /usr/bin/time -f '%M' -o "$work/rss" "$@" > "$work/out"
    end=$(date +%s.%N)
    echo "$(echo "$end - $start" | bc -l) $(cat "$work/rss") $(cat "$work/out")"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

: > "$work/cat" ; : > "$work/catsync" ; : > "$work/catmv" ; : > "$work/enc" ; : > "$work/dec"
: > "$work/encin" ; : > "$work/decin" ; : > "$work/ccenc" ; : > "$work/ccdec"
have_ccrypt=$(command -v ccrypt || true)
for ((i = 0; i < rounds; i++)); do
    measure sh -c "cat '$file' > '$work/copy'" >> "$work/cat"
    rm -f "$work/copy"
    # The copy also flushed to the disk, as the commands do before they finish.
    measure sh -c "cat '$file' > '$work/copy' && sync '$work/copy'" >> "$work/catsync"
    rm -f "$work/copy"
    # The shell's own atomic replace: the copy flushed, then renamed over an old file of the
    # same size, whose space is freed as the commands' replaced file's is.
    cp "$file" "$work/old"
    measure sh -c "cat '$file' > '$work/copy' && sync '$work/copy' && mv '$work/copy' '$work/old' && sync '$work'" >> "$work/catmv"
    rm -f "$work/old"
    measure "$tool" encode "$file" segreto >> "$work/enc"
    measure "$tool" decode "$file" segreto >> "$work/dec"
    cmp -s "$file" "$work/original" || { echo "decoding did not give the file back" >&2; exit 1; }
    # A second name makes the commands write in place.
    ln "$file" "$work/altro-nome"
    measure "$tool" encode "$file" segreto >> "$work/encin"
    measure "$tool" decode "$file" segreto >> "$work/decin"
    rm -f "$work/altro-nome"
    cmp -s "$file" "$work/original" || { echo "decoding in place did not give the file back" >&2; exit 1; }
    if [[ -n $have_ccrypt ]]; then
        measure sh -c "ccrypt -e -f -K segreto '$file' && sync '$file.cpt'" >> "$work/ccenc"
        measure sh -c "ccrypt -d -f -K segreto '$file.cpt' && sync '$file'" >> "$work/ccdec"
        cmp -s "$file" "$work/original" || { echo "ccrypt did not give the file back" >&2; exit 1; }
    fi
done

cat_s=$(cut -d' ' -f1 "$work/cat" | median)
catsync_s=$(cut -d' ' -f1 "$work/catsync" | median)
enc_s=$(cut -d' ' -f1 "$work/enc" | median)
dec_s=$(cut -d' ' -f1 "$work/dec" | median)
enc_kib=$(cut -d' ' -f2 "$work/enc" | sort -g | tail -1)
dec_kib=$(cut -d' ' -f2 "$work/dec" | sort -g | tail -1)
enc_cmd=$(cut -d' ' -f3 "$work/enc" | median)
dec_cmd=$(cut -d' ' -f3 "$work/dec" | median)
printf 'file: %d MiB text, median of %d rounds\n' "$size_mib" "$rounds"
printf 'cat file > copy  %6.3f s\n' "$cat_s"
printf '  (then sync      %6.3f s, for reference)\n' "$catsync_s"
catmv_s=$(cut -d' ' -f1 "$work/catmv" | median)
printf '  (then sync, mv over an old copy %6.3f s: the same replace by shell tools)\n' "$catmv_s"
# The whole run of each command, as a ratio to cat and to cat then sync, and the time
# until the command returned (the old file's space is freed after that).
row() {
    printf '%-16s %6.3f s  ratio %.2f (to cat+sync %.2f, to cat+sync+mv %.2f)  returns after %.3f s  peak %.1f MiB\n' \
        "$1" "$2" "$(echo "$2 / $cat_s" | bc -l)" "$(echo "$2 / $catsync_s" | bc -l)" "$(echo "$2 / $catmv_s" | bc -l)" \
        "$3" "$(echo "$4 / 1024" | bc -l)"
}
row encode "$enc_s" "$enc_cmd" "$enc_kib"
row decode "$dec_s" "$dec_cmd" "$dec_kib"
for way in encin decin; do
    s=$(cut -d' ' -f1 "$work/$way" | median)
    row "${way/in/ in place}" "$s" "$(cut -d' ' -f3 "$work/$way" | median)" "$(cut -d' ' -f2 "$work/$way" | sort -g | tail -1)"
done
if [[ -n $have_ccrypt ]]; then
    for way in ccenc ccdec; do
        s=$(cut -d' ' -f1 "$work/$way" | median)
        printf '%-16s %6.3f s  ratio %.2f (to cat+sync %.2f)  peak %.1f MiB\n' "ccrypt ${way#cc}" "$s" \
            "$(echo "$s / $cat_s" | bc -l)" "$(echo "$s / $catsync_s" | bc -l)" \
            "$(echo "$(cut -d' ' -f2 "$work/$way" | sort -g | tail -1) / 1024" | bc -l)"
    done
else
    echo "ccrypt not installed: no reference figure"
fi

if [[ -x $viewer ]]; then
    rm -f "$work/original" "$work/copy"
    # A file of many lines, grown from the text above; and one line of 60 MB.
    while (( $(stat -c %s "$work/vista.txt" 2>/dev/null || echo 0) < viewer_mib * 1024 * 1024 )); do
        cat "$file" >> "$work/vista.txt"
    done
    truncate -s $((viewer_mib * 1024 * 1024)) "$work/vista.txt"
    set +o pipefail # head cuts the pipe short on purpose
    tr -d '\n' < "$file" | head -c $((60 * 1000 * 1000)) > "$work/riga.txt"
    set -o pipefail
    rm -f "$file"
    for f in vista.txt riga.txt; do
        printf 'viewer, %s (%d MiB):\n' "$f" $(( $(stat -c %s "$work/$f") / 1024 / 1024 ))
        QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} /usr/bin/time -f '  peak %M KiB' "$viewer" "$work/$f" 200 2>&1 |
            sed 's/^/  /'
    done
fi
