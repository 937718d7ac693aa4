#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Completes kestrova-cli command lines through its bash completion and compares
# the offers with what a user should get.
#   cli_completion_test.sh COMPLETION_SCRIPT
set -u
script=$(realpath "$1") || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir parts 'my folder'
touch movie.avi movie.avi.0000 movie.avi.0001 movie.avi.sha256 'my movie.avi.0000' film.mkv.001 film.mkv.002 \
    film.mkv.md5 film.crc film.002

# shellcheck source=/dev/null
source "$script" || exit 1
failures=0

# expect "OFFERS" WORD...: completes the last word of the command line.
expect() {
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kestrova_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
    if [ "$got" != "$want" ]; then
        echo "FAIL: [$*] offered '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

expect '--help|--version|checksum|join|repair|split|verify' kestrova-cli ''
expect 'split' kestrova-cli sp
expect '--size|--speed' kestrova-cli split movie.avi --s
expect '--count' kestrova-cli split --c
expect '--delete' kestrova-cli join movie.avi.0000 --d
expect '--help' kestrova-cli checksum --
expect '1x|2x|3x|4x|5x' kestrova-cli join movie.avi.0000 --speed ''
expect '700GB|700KB|700MB' kestrova-cli split movie.avi --size 700
# After "--speed=", which bash splits at "=" into "--speed" "=" and the value.
expect '1x|2x|3x|4x|5x' kestrova-cli split movie.avi --speed ''
expect '1x|2x|3x|4x|5x' kestrova-cli split movie.avi --speed =
expect '2x' kestrova-cli split movie.avi --speed = 2
expect '1x|2x|3x|4x|5x' kestrova-cli join movie.avi.0000 --sp =
expect '3x' kestrova-cli join movie.avi.0000 --spe 3
expect '0000|001' kestrova-cli split movie.avi --numbering =
expect '700GB|700KB|700MB' kestrova-cli split movie.avi --size = 700
expect 'my folder|parts' kestrova-cli split movie.avi --to =
# Where "=" splits no word: the whole option comes back with its value.
expect '--speed=3x' kestrova-cli split movie.avi --speed=3
expect '0000|001' kestrova-cli split movie.avi --numbering ''
expect 'film.mkv.001' kestrova-cli join film
expect 'movie.avi.0000|movie.avi.sha256' kestrova-cli verify movie.avi.
expect 'film.crc|film.mkv.001|film.mkv.md5' kestrova-cli verify film
expect 'movie.avi.0000|movie.avi.sha256' kestrova-cli repair movie.avi.
expect '--recovery' kestrova-cli repair movie.avi.sha256 --r
expect '' kestrova-cli repair movie.avi.sha256 --recovery ''
expect '--recovery' kestrova-cli split movie.avi --r
expect '' kestrova-cli split movie.avi --recovery ''
expect '' kestrova-cli split movie.avi --rec =
expect '' kestrova-cli split movie.avi --count ''
expect 'my folder|parts' kestrova-cli split movie.avi --to ''
expect 'movie.avi|movie.avi.0000|movie.avi.0001|movie.avi.sha256' kestrova-cli split movie
expect 'movie.avi.0000' kestrova-cli join movie
expect 'my folder|my movie.avi.0000' kestrova-cli join my
expect '' kestrova-cli frobnicate --
expect '' kestrova-cli split -- --s

[ "$failures" -eq 0 ] && echo "all offers as expected"
exit $((failures != 0))
