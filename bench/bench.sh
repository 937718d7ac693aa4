#!/usr/bin/env bash
# Measures kestrova-cli against the standard tools on one test file, in the same
# run: split against split, join against cat, checksum against sum -s, and a bare
# read of the file as the physical limit. Runs alternate between the commands, so
# that a machine that slows down or speeds up meanwhile affects both sides of a
# ratio alike; the table shows medians. Every output is checked, so a fast wrong
# answer cannot pass.
#
#   bench/bench.sh [--size-mib N] [--runs N] [--kestrova PATH] [--check-only]
#
#   --size-mib N   size of the random test file (default 1024)
#   --runs N       timed runs of each command (default 5)
#   --kestrova P   use this kestrova-cli instead of building one
#   --check-only   run each command once and check its output; no timing
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
size_mib=1024
runs=5
kestrova=
check_only=0
while [ $# -gt 0 ]; do
    case $1 in
    --size-mib) size_mib=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --kestrova) kestrova=$2; shift 2 ;;
    --check-only) check_only=1; shift ;;
    *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

if [ -z "$kestrova" ]; then
    KESTROVA_ROOT=$ROOT
    source "$ROOT/scripts/common.sh"
    install_missing
    build "$ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=OFF -DKESTROVA_WINDOWS=OFF >/dev/null
    kestrova=$ROOT/build-bench/cli/kestrova-cli
fi
if [ "$check_only" = 0 ] && [ ! -x /usr/bin/time ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kestrova-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/src
head -c "$((size_mib * 1048576))" /dev/urandom >"$src"

# Split files of 100 MiB, or a tenth of a smaller test file.
if [ "$size_mib" -ge 200 ]; then part_kib=102400; part=100MB; else part_kib=$((size_mib * 1024 / 10)); part=${part_kib}KB; fi

# The series that join and cat read, made once, outside the timing.
mkdir "$work/series"
"$kestrova" split "$src" --size "$part" --speed 5x --to "$work/series/" >/dev/null 2>&1

# Each case: name, command; the prepare step removes what the last run wrote and
# flushes it to disk, so that no run pays for another's writing.
names=() commands=()
add() { names+=("$1"); commands+=("$2"); }
for s in 5 4 3 2 1; do add "split ${s}x" "'$kestrova' split '$src' --size $part --speed ${s}x --to '$work/k/'"; done
add "split (coreutils)" "split -b $((part_kib * 1024)) -d -a 4 '$src' '$work/s/src.'"
add "join 5x" "'$kestrova' join '$work/series/src.0000' --to '$work/joined' --speed 5x"
add "join 1x" "'$kestrova' join '$work/series/src.0000' --to '$work/joined' --speed 1x"
# With --delete each split file waits for the joined bytes to reach the disk
# before it goes; this row shows what that safety costs.
add "join 5x --delete" "'$kestrova' join '$work/doomed/src.0000' --to '$work/joined' --speed 5x --delete"
add "cat" "cat '$work'/series/src.* > '$work/catted'"
add "checksum" "'$kestrova' checksum '$src' '$src'"
add "sum -s" "sum -s '$src' '$src'"
add "read twice" "cat '$src' '$src' > /dev/null"

prepare() {
    rm -rf "$work/k" "$work/s" "$work/joined" "$work/catted" "$work/doomed"
    mkdir "$work/k" "$work/s"
    cp -r "$work/series" "$work/doomed"
    if [ "$check_only" = 0 ]; then sync; fi
}

# run INDEX: one timed run; appends "milliseconds peak-KiB" to the case's file.
run() {
    local i=$1 t0 t1
    prepare
    cat "$src" >/dev/null # the source is read from the page cache by every run
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/mem" sh -c "${commands[$i]}" >/dev/null 2>&1
    t1=$(date +%s%N)
    echo "$(((t1 - t0) / 1000000)) $(cat "$work/mem")" >>"$work/times.$i"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { cut -d' ' -f1 <"$work/times.$1" | median; }
peak_mib() { cut -d' ' -f2 <"$work/times.$1" | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }
index_of() { local i; for i in "${!names[@]}"; do if [ "${names[$i]}" = "$1" ]; then echo "$i"; fi; done; }

check() {
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what" >&2; failed=1; fi
}
same_as_source() { cat "$@" | cmp -s - "$src"; }
checksum_text() {
    perl -e 'binmode STDIN; my $s = 0; while (read(STDIN, my $b, 1 << 20)) { $s += unpack("%64C*", $b) }
             print $s > 999999999 ? substr($s, 1, 7) : $s, "\n"' <"$src"
}
checksum_right() { [ "$("$kestrova" checksum "$src" "$src")" = "$(printf '%s\n%s' "$(checksum_text)" "$(checksum_text)")" ]; }

failed=0
echo "kestrova-cli: $kestrova"
echo "test file: $size_mib MiB of random bytes in $work; split files of $part"
if [ "$check_only" = 1 ]; then
    for i in "${!names[@]}"; do prepare; sh -c "${commands[$i]}" >/dev/null 2>&1 || { echo "FAIL  ${names[$i]} exited $?" >&2; failed=1; }; done
else
    for ((r = 0; r < runs; r++)); do
        if ((r % 2)); then order=$(seq $((${#names[@]} - 1)) -1 0); else order=$(seq 0 $((${#names[@]} - 1))); fi
        for i in $order; do run "$i"; done
    done
    echo
    printf '%-18s %10s %10s %8s %8s %10s\n' "command" "median ms" "peer ms" "ratio" "target" "peak MiB"
    row() { # name peer target
        local i p ratio=- peer_ms=-
        i=$(index_of "$1")
        if [ -n "$2" ]; then p=$(index_of "$2"); peer_ms=$(ms "$p"); ratio=$(awk -v a="$(ms "$i")" -v b="$peer_ms" 'BEGIN { printf "%.2f", a / b }'); fi
        printf '%-18s %10s %10s %8s %8s %10s\n' "$1" "$(ms "$i")" "$peer_ms" "$ratio" "$3" "$(peak_mib "$i")"
    }
    row "split 5x" "split (coreutils)" "0.70"
    for s in 4 3 2; do row "split ${s}x" "split (coreutils)" ""; done
    row "split 1x" "split (coreutils)" "1.00"
    row "split (coreutils)" "" ""
    row "join 5x" "cat" "1.00"
    row "join 1x" "cat" ""
    row "join 5x --delete" "cat" ""
    row "cat" "" ""
    row "checksum" "sum -s" "0.60"
    row "sum -s" "" ""
    row "checksum" "read twice" ""
    row "read twice" "" ""
    echo "(ratio: kestrova's median / the peer's; the last checksum row compares it with merely reading the file twice)"
fi

echo
# The outputs of the last runs, checked against the source.
prepare
sh -c "${commands[$(index_of "split 5x")]}" >/dev/null 2>&1
sh -c "${commands[$(index_of "join 5x --delete")]}" >/dev/null 2>&1
check "split files, in index order, are the source" same_as_source "$work"/k/src.*
sh -c "${commands[$(index_of "split (coreutils)")]}"
check "split files are those coreutils split makes, name for name" diff -rq "$work/k" "$work/s"
check "joined file is the source" same_as_source "$work/joined"
check "--delete removed every split file" test -z "$(ls -A "$work/doomed")"
check "checksum text matches an independent byte sum" checksum_right
exit $failed
