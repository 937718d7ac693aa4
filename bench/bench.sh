#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures kestrova-cli against the standard tools on one test file, in the same
# run: split against split, join against cat, and the checksum of two files of
# half its size against sum -s and against a bare read of both as the physical
# limit, with the files in the page cache and, as root, read cold from the disk
# after the page cache is dropped. hyperfine times one run of every command
# per round, and the rounds alternate their order, so that a machine that slows
# down or speeds up meanwhile affects both sides of a ratio alike; the table shows
# medians. Every output is checked, so a fast wrong answer cannot pass.
#
#   bench/bench.sh [--size-mib N] [--runs N] [--only GROUP] [--kestrova PATH]
#                  [--before PATH] [--many] [--check-only]
#
#   --size-mib N   size of the random test file (default 1024, 200 with --many);
#                  the checksum's two files are half of it each
#   --many         split into 10000 split files and join them back with delete,
#                  against split -n 10000 && sync and cat && sync && rm: a few
#                  minutes a round; no other rows
#   --only GROUP   time and check only split, join, checksum or recovery (a
#                  split into 6 with one recovery file against the same split
#                  without and against split && par2 create; repair of one
#                  missing split file against a read of the series); or the
#                  rows whose names start so, such as "recovery split"
#   --runs N       timed rounds (default 7)
#   --kestrova P   use this kestrova-cli instead of building one
#   --before P     time this other kestrova-cli's split and join too, an earlier
#                  build, and show the ratios to it
#   --check-only   run each command once and check its output; no timing
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
size_mib=
runs=7
many=0
kestrova=
before=
only=
check_only=0
while [ $# -gt 0 ]; do
    case $1 in
    --size-mib) size_mib=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --kestrova) kestrova=$2; shift 2 ;;
    --before) before=$(realpath "$2"); shift 2 ;;
    --check-only) check_only=1; shift ;;
    --many) many=1; shift ;;
    *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

if [ -z "$size_mib" ]; then if [ "$many" = 1 ]; then size_mib=200; else size_mib=1024; fi; fi
# The 10000-file rows are rows of their own: the others would only lengthen them.
if [ "$many" = 1 ]; then only=many; fi

KESTROVA_ROOT=$ROOT
source "$ROOT/scripts/common.sh"
if [ -n "$kestrova" ]; then KESTROVA_PACKAGES=(); fi
if [ "$check_only" = 0 ]; then KESTROVA_PACKAGES+=(hyperfine time); fi
install_missing
if [ -z "$kestrova" ]; then
    build "$ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DKESTROVA_TESTS=OFF -DKESTROVA_WINDOWS=OFF >/dev/null
    kestrova=$ROOT/build-bench/cli/kestrova-cli
fi

work=$(mktemp -d "${TMPDIR:-/var/tmp}/kestrova-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/src
head -c "$((size_mib * 1048576))" /dev/urandom >"$src"
# The checksum's two files, each half the size of the source.
head -c "$((size_mib * 524288))" /dev/urandom >"$work/a"
head -c "$((size_mib * 524288))" /dev/urandom >"$work/b"

# A cold read needs the page cache dropped, which only root may do.
cold=0
if [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; then cold=1; fi

# Split files of 100 MiB, or a tenth of a smaller test file.
if [ "$size_mib" -ge 200 ]; then part_kib=102400; part=100MB; else part_kib=$((size_mib * 1024 / 10)); part=${part_kib}KB; fi

# The series that join and cat read, made once, outside the timing.
mkdir "$work/series"
case "recovery repair" in "$only"*)
    # With one recovery file, for repair to rebuild the split file it misses.
    mkdir "$work/rseries"
    "$kestrova" split "$src" --size "$part" --speed 5x --recovery 1 --to "$work/rseries/" >/dev/null 2>&1 ;;
esac
if [ "$many" = 1 ]; then
    "$kestrova" split "$src" --count 10000 --speed 5x --to "$work/series/" >/dev/null 2>&1
else
    "$kestrova" split "$src" --size "$part" --speed 5x --to "$work/series/" >/dev/null 2>&1
fi

# Before each timed run: remove what the last run wrote and put the rest on the
# disk, so that no run pays for another's writing. Then fill as much memory as a
# run does and free it again: a virtual machine's host takes back memory that stays
# free for a few seconds, and the run that next fills it would pay several times
# its copying to get it back. Last, the source goes into the page cache, where
# every run reads it from; or, for a cold run, the page cache is dropped so that
# the run reads from the disk.
warm_mib=$((size_mib * 3 / 2))
avail_mib=$(awk '/MemAvailable/ { print int($2 / 1024 / 3) }' /proc/meminfo)
if [ "$warm_mib" -gt "$avail_mib" ]; then warm_mib=$avail_mib; fi
cat >"$work/prepare" <<EOF
#!/bin/sh
# prepare [doomed|cold|rebuild [cold]]: doomed, a fresh copy of the series for
# a join that deletes it; cold, nothing left in the page cache
set -e
cd '$work'
rm -rf k s joined catted doomed
mkdir k s
if [ "\${1-}" = doomed ]; then cp -r series doomed; fi
# rebuild: a copy of the series with one recovery file, its second split file gone
if [ "\${1-}" = rebuild ]; then cp -r rseries doomed; rm doomed/src.0001; fi
if [ $check_only = 0 ]; then
    sync
    dd if=/dev/zero of=warm bs=1M count=$warm_mib status=none
    rm warm
    if [ "\${1-}" = cold ] || [ "\${2-}" = cold ]; then
        echo 3 >/proc/sys/vm/drop_caches
    else
        cat src a b >/dev/null
        if [ "\${1-}" = rebuild ]; then cat doomed/* >/dev/null; fi
    fi
fi
EOF
chmod +x "$work/prepare"

# Each case: name, command, prepare argument; a case whose name does not start
# with --only's group is left out.
names=() commands=() prepares=()
add() {
    case $1 in "$only"*) ;; *) return 0 ;; esac
    case $1:$only in many:*:many*) ;; many:*) return 0 ;; esac
    names+=("$1"); commands+=("$2"); prepares+=("'$work/prepare' ${3-}")
}
wanted() { case $1 in "$only"*) return 0 ;; *) return 1 ;; esac; }
for s in 5 4 3 2 1; do add "split ${s}x" "'$kestrova' split '$src' --size $part --speed ${s}x --to '$work/k/'"; done
if [ -n "$before" ]; then add "split 1x (before)" "'$before' split '$src' --size $part --speed 1x --to '$work/k/'"; fi
add "split (coreutils)" "split -b $((part_kib * 1024)) -d -a 4 '$src' '$work/s/src.'"
# A split of ours also hashes its split files and waits for the disk before it
# says it is complete: these are the same work done with the standard tools.
add "split: split && sync" "split -b $((part_kib * 1024)) -d -a 4 '$src' '$work/s/src.' && sync"
add "split: split, sha256sum, sync" "split -b $((part_kib * 1024)) -d -a 4 '$src' '$work/s/src.' && cd '$work/s' && sha256sum src.[0-9]* > src.sha256 && sync"
add "join 5x" "'$kestrova' join '$work/series/src.0000' --to '$work/joined' --speed 5x"
add "join 1x" "'$kestrova' join '$work/series/src.0000' --to '$work/joined' --speed 1x"
# With --delete each split file waits for the joined bytes to reach the disk
# before it goes; this row shows what that safety costs.
add "join 5x --delete" "'$kestrova' join '$work/doomed/src.0000' --to '$work/joined' --speed 5x --delete" doomed
if [ -n "$before" ]; then
    add "join 1x (before)" "'$before' join '$work/series/src.0000' --to '$work/joined' --speed 1x"
    add "join 5x --delete (before)" "'$before' join '$work/doomed/src.0000' --to '$work/joined' --speed 5x --delete" doomed
fi
add "join: cat" "cat '$work'/series/src.[0-9]* > '$work/catted'"
# A join of ours waits for the joined file to be on the disk before it says it is
# complete: cat does the same work with a sync after it; and with the split files
# deleted once it is, as --delete does.
add "join: cat && sync" "cat '$work'/series/src.[0-9]* > '$work/catted' && sync"
add "join: cat, sync, rm" "cat '$work'/doomed/src.[0-9]* > '$work/catted' && sync && rm '$work'/doomed/src.[0-9]*" doomed
# 10000 split files: what waiting for the disk file by file would cost most.
add "many: split" "'$kestrova' split '$src' --count 10000 --speed 5x --to '$work/k/'"
add "many: split -n && sync" "split -n 10000 -d -a 4 '$src' '$work/s/src.' && sync"
add "many: join --delete" "'$kestrova' join '$work/doomed/src.0000' --to '$work/joined' --speed 5x --delete" doomed
add "many: cat, sync, rm" "cd '$work/doomed' && cat src.[0-9]* > '$work/catted' && sync && rm src.[0-9]*" doomed
if [ -n "$before" ]; then
    add "many: split (before)" "'$before' split '$src' --count 10000 --speed 5x --to '$work/k/'"
    add "many: join --delete (before)" "'$before' join '$work/doomed/src.0000' --to '$work/joined' --speed 5x --delete" doomed
fi
# Recovery files: one for 6 split files (a sixth of the source, 17 %), written
# within the split, against the same split without, and against split and
# par2 create with the same redundancy. Repair rebuilds the missing split file
# (of 100 MiB) of a series with one recovery file, against one read of the
# series, whose files are in the page cache on both sides, and, as root, read
# from the disk on both sides.
add "recovery split" "'$kestrova' split '$src' --count 6 --speed 5x --to '$work/k/'"
add "recovery split --recovery 1" "'$kestrova' split '$src' --count 6 --speed 5x --recovery 1 --to '$work/k/'"
if [ -n "$before" ]; then add "recovery split --recovery 1 (before)" "'$before' split '$src' --count 6 --speed 5x --recovery 1 --to '$work/k/'"; fi
if command -v par2 >/dev/null; then add "recovery: split && par2 create" "split -n 6 -d -a 4 '$src' '$work/s/src.' && cd '$work/s' && par2 create -q -q -n1 -r17 src.par2 src.0*"; fi
add "recovery repair" "'$kestrova' repair '$work/doomed/src.sha256'" rebuild
add "recovery: cat" "cat '$work'/doomed/src.0* > /dev/null" rebuild
if [ "$cold" = 1 ]; then
    add "recovery repair (cold)" "'$kestrova' repair '$work/doomed/src.sha256'" "rebuild cold"
    add "recovery: cat (cold)" "cat '$work'/doomed/src.0* > /dev/null" "rebuild cold"
fi
# A join of ours checks each split file against the series' checksum file.
add "join: sha256sum -c, cat" "cd '$work/series' && sha256sum --quiet -c src.sha256 && cat src.[0-9]* > '$work/catted'"
add "checksum" "'$kestrova' checksum '$work/a' '$work/b'"
add "checksum: sum -s" "sum -s '$work/a' '$work/b'"
add "checksum: cat" "cat '$work/a' '$work/b' > /dev/null"
if [ "$cold" = 1 ]; then
    add "checksum cold" "'$kestrova' checksum '$work/a' '$work/b'" cold
    add "checksum cold: sum -s" "sum -s '$work/a' '$work/b'" cold
fi

index_of() { local i; for i in "${!names[@]}"; do if [ "${names[$i]}" = "$1" ]; then echo "$i"; fi; done; }
runcase() { sh -c "${prepares[$1]}" && sh -c "${commands[$1]}" >/dev/null 2>&1; }

# round R ORDER...: one hyperfine run of each case, in this order; appends each
# case's milliseconds to its file.
round() {
    local r=$1 i args=()
    shift
    for i in "$@"; do args+=(--command-name "$i" --prepare "${prepares[$i]}" "${commands[$i]}"); done
    if ! hyperfine --runs 1 --style none --export-csv "$work/round.$r.csv" "${args[@]}" >"$work/hyperfine.log" 2>&1; then
        cat "$work/hyperfine.log" >&2
        exit 1
    fi
    awk -F, -v dir="$work" 'NR > 1 { printf "%d\n", $4 * 1000 >> (dir "/times." $1) }' "$work/round.$r.csv"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ms() { median <"$work/times.$1"; }
spread() { sort -n "$work/times.$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }

failed=0
check() {
    local what=$1
    shift
    if "$@"; then echo "ok    $what"; else echo "FAIL  $what" >&2; failed=1; fi
}
same_as_source() { cat "$@" | cmp -s - "$src"; }
checksum_text() { # file
    perl -e 'binmode STDIN; my $s = 0; while (read(STDIN, my $b, 1 << 20)) { $s += unpack("%64C*", $b) }
             print $s > 999999999 ? substr($s, 1, 7) : $s, "\n"' <"$1"
}
checksum_right() {
    [ "$("$kestrova" checksum "$work/a" "$work/b")" = "$(printf '%s\n%s' "$(checksum_text "$work/a")" "$(checksum_text "$work/b")")" ]
}

echo "kestrova-cli: $kestrova"
if [ -n "$before" ]; then echo "before: $before"; fi
echo "file system: $(df --output=fstype "$work" | tail -n 1)"
if [ "$many" = 1 ]; then
    echo "test file: $size_mib MiB of random bytes in $work; 10000 split files"
else
    echo "test file: $size_mib MiB of random bytes in $work; split files of $part"
fi
if [ "$check_only" = 0 ]; then
    forward=$(seq 0 $((${#names[@]} - 1)))
    backward=$(seq $((${#names[@]} - 1)) -1 0)
    for ((r = 0; r < runs; r++)); do
        if ((r % 2)); then round "$r" $backward; else round "$r" $forward; fi
    done
    # Peak memory, from one more run of each kestrova-cli command.
    for i in "${!names[@]}"; do
        case ${commands[$i]} in "'$kestrova'"*) ;; *) continue ;; esac
        sh -c "${prepares[$i]}"
        /usr/bin/time -f %M -o "$work/mem.$i" sh -c "exec ${commands[$i]}" >/dev/null 2>&1
    done
    echo
    printf '%-22s %10s %12s %10s %7s %7s %9s\n' "command" "median ms" "spread ms" "peer ms" "ratio" "target" "peak MiB"
    row() { # name peer target; nothing for a case or peer left out
        local i p ratio=- peer_ms=- mem=-
        i=$(index_of "$1")
        if [ -z "$i" ]; then return 0; fi
        if [ -n "$2" ]; then p=$(index_of "$2"); if [ -z "$p" ]; then return 0; fi; peer_ms=$(ms "$p"); ratio=$(awk -v a="$(ms "$i")" -v b="$peer_ms" 'BEGIN { printf "%.2f", a / b }'); fi
        if [ -f "$work/mem.$i" ]; then mem=$(awk '{ printf "%.1f", $1 / 1024 }' "$work/mem.$i"); fi
        printf '%-22s %10s %12s %10s %7s %7s %9s\n' "$1" "$(ms "$i")" "$(spread "$i")" "$peer_ms" "$ratio" "$3" "$mem"
    }
    row "split 5x" "split: split, sha256sum, sync" "0.50"
    for s in 4 3 2; do row "split ${s}x" "split: split, sha256sum, sync" ""; done
    row "split 1x" "split: split, sha256sum, sync" "0.50"
    row "split 1x" "split: split && sync" "1.00"
    row "split 1x" "split (coreutils)" ""
    row "split 1x" "split 1x (before)" ""
    row "split 1x (before)" "split: split && sync" ""
    row "split (coreutils)" "" ""
    row "split: split && sync" "" ""
    row "split: split, sha256sum, sync" "" ""
    row "join 5x" "join: sha256sum -c, cat" "0.50"
    row "join 1x" "join: sha256sum -c, cat" "0.50"
    row "join 1x" "join: cat" ""
    row "join 5x --delete" "join: cat" ""
    row "join 1x" "join 1x (before)" ""
    row "join 5x --delete" "join 5x --delete (before)" ""
    row "join 1x" "join: cat && sync" "1.05"
    row "join 5x" "join: cat && sync" "1.05"
    row "join 5x --delete" "join: cat, sync, rm" "1.10"
    row "many: split" "many: split -n && sync" "1.20"
    row "many: join --delete" "many: cat, sync, rm" "1.20"
    row "many: split" "many: split (before)" ""
    row "many: join --delete" "many: join --delete (before)" ""
    row "many: split (before)" "many: split -n && sync" ""
    row "many: join --delete (before)" "many: cat, sync, rm" ""
    row "join: cat && sync" "" ""
    row "join: cat, sync, rm" "" ""
    row "many: split -n && sync" "" ""
    row "many: cat, sync, rm" "" ""
    row "join: sha256sum -c, cat" "" ""
    row "join: cat" "" ""
    row "checksum" "checksum: sum -s" "0.45"
    row "checksum" "checksum: cat" "0.65"
    row "checksum: sum -s" "" ""
    row "checksum: cat" "" ""
    row "checksum cold" "checksum cold: sum -s" "1.00"
    row "checksum cold: sum -s" "" ""
    row "recovery split --recovery 1" "recovery split" "1.30"
    row "recovery split --recovery 1" "recovery: split && par2 create" "0.20"
    row "recovery repair" "recovery: cat" ""
    row "recovery repair (cold)" "recovery: cat (cold)" "1.50"
    row "recovery split --recovery 1" "recovery split --recovery 1 (before)" ""
    row "recovery split --recovery 1 (before)" "recovery split" ""
    row "recovery split" "" ""
    row "recovery: split && par2 create" "" ""
    row "recovery: cat" "" ""
    row "recovery: cat (cold)" "" ""
    echo "(ratio: kestrova's median / the peer's; checksum: cat is the bare read of both files, the physical limit)"
    for i in "${!names[@]}"; do
        if [ -f "$work/mem.$i" ]; then
            # Recovery files are computed a stripe of each split file at a time.
            case ${names[$i]} in recovery*) limit=64 ;; *) limit=16 ;; esac
            check "${names[$i]}: peak memory under $limit MiB" test "$(cat "$work/mem.$i")" -lt $((limit * 1024))
        fi
    done
    echo "($(nproc) cores)"
    if [ "$cold" = 0 ] && wanted checksum; then echo "(no cold rows: dropping the page cache needs root)"; fi
else
    for i in "${!names[@]}"; do runcase "$i" || { echo "FAIL  ${names[$i]} exited $?" >&2; failed=1; }; done
fi

echo
# The outputs of one more run of each, checked against the source.
if wanted split; then
    runcase "$(index_of "split (coreutils)")"
    mv "$work/s" "$work/coreutils"
    runcase "$(index_of "split 5x")"
    check "split files, in index order, are the source" same_as_source "$work"/k/src.[0-9]*
    check "split files are those coreutils split makes, name for name" diff -rq -x src.sha256 "$work/k" "$work/coreutils"
    check "sha256sum -c accepts the series' checksum file" sh -c 'cd "$1" && sha256sum --quiet -c src.sha256' - "$work/k"
    runcase "$(index_of "split 1x")"
    check "split files at 1x are the same" diff -rq -x src.sha256 "$work/k" "$work/coreutils"
    if [ -n "$before" ]; then
        runcase "$(index_of "split 1x (before)")"
        check "the earlier build's split files are the source" same_as_source "$work"/k/src.[0-9]*
    fi
fi
if wanted join; then
    runcase "$(index_of "join 1x")"
    check "joined file is the source" same_as_source "$work/joined"
    runcase "$(index_of "join 5x --delete")"
    check "joined file with --delete is the source" same_as_source "$work/joined"
    check "--delete removed every split file" test -z "$(ls -A "$work/doomed")"
    if [ -n "$before" ]; then
        runcase "$(index_of "join 1x (before)")"
        check "the earlier build's joined file is the source" same_as_source "$work/joined"
    fi
fi
if [ "$many" = 1 ]; then
    runcase "$(index_of "many: split")"
    check "10000 split files" test "$(ls "$work/k" | grep -c '^src\.[0-9]*$')" = 10000
    check "10000 split files, in index order, are the source" same_as_source "$work"/k/src.[0-9]*
    check "sha256sum -c accepts the series' checksum file" sh -c 'cd "$1" && sha256sum --quiet -c src.sha256' - "$work/k"
    runcase "$(index_of "many: join --delete")"
    check "joined file of 10000 with --delete is the source" same_as_source "$work/joined"
    check "--delete removed every split file" test -z "$(ls -A "$work/doomed")"
fi
if wanted checksum; then
    check "checksum texts match an independent byte sum of each file" checksum_right
fi
if wanted "recovery split --recovery 1"; then
    runcase "$(index_of "recovery split --recovery 1")"
    check "split files with a recovery file, in index order, are the source" same_as_source "$work"/k/src.[0-9]*
    check "sha256sum -c accepts the split files and the recovery file" sh -c 'cd "$1" && grep -q "src.recovery1$" src.sha256 && sha256sum --quiet -c src.sha256' - "$work/k"
fi
if wanted "recovery repair"; then
    runcase "$(index_of "recovery repair")"
    check "repair rebuilt the missing split file" same_as_source "$work"/doomed/src.[0-9]*
fi
exit $failed
