#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the package's changelog, in the Debian changelog format, from NEWS.md:
# one entry per "## VERSION (YYYY-MM-DD HH:MM UTC)" section, signed off at that
# time, its "- " items as "  * " items; compressed as Debian keeps it (gzip -9n:
# no name, no time). Fails when the newest section is not VERSION, so that a
# version bumped without its news cannot be packaged, and when a section is not
# older than the one above it, which Debian's tools take for a mistake. A
# "## Unreleased" section above them gathers the news of the next version and
# is left out until it gets its version and time.
#   debian-changelog.sh NEWS.md VERSION 'NAME <ADDRESS>' changelog.gz
set -euo pipefail
news=$1
version=$2
maintainer=$3
output=$4

heading='^## ([0-9][^ ]*) \(([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}) UTC\)$'

refuse() {
    echo "$news: $*" >&2
    exit 1
}

changelog() {
    local line entries=0 time='' newer_time='' newer_version='' unreleased=0
    close_entry() {
        [ -n "$time" ] || return 0
        printf '\n -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "$time UTC")"
    }
    while IFS= read -r line; do
        if [ "$line" = '## Unreleased' ]; then
            [ "$entries" = 0 ] && [ "$unreleased" = 0 ] ||
                refuse "'## Unreleased' is not the first section"
            unreleased=1
        elif [[ $line =~ $heading ]]; then
            close_entry
            if [ "$entries" = 0 ]; then
                [ "${BASH_REMATCH[1]}" = "$version" ] ||
                    refuse "the newest section is ${BASH_REMATCH[1]}, not $version: add the news of $version"
            else
                echo
            fi
            entries=$((entries + 1))
            time=${BASH_REMATCH[2]}
            [ -z "$newer_time" ] || [[ $time < $newer_time ]] ||
                refuse "${BASH_REMATCH[1]} is dated $time, not before $newer_version"
            newer_time=$time
            newer_version=${BASH_REMATCH[1]}
            printf 'kestrova (%s) unstable; urgency=medium\n\n' "${BASH_REMATCH[1]}"
        elif [[ $line == '## '* ]]; then
            refuse "a section heading not of the form '## VERSION (YYYY-MM-DD HH:MM UTC)': $line"
        elif [ -n "$time" ] && [[ $line == '- '* ]]; then
            printf '  * %s\n' "${line#- }"
        elif [ -n "$time" ] && [[ $line == '  '* ]]; then
            printf '    %s\n' "${line#  }"
        fi
    done <"$news"
    [ "$entries" -gt 0 ] || refuse "no section of the form '## VERSION (YYYY-MM-DD HH:MM UTC)'"
    close_entry
}

# Made whole first, so that a refused NEWS.md leaves no changelog.
text=$(changelog)
printf '%s\n' "$text" | gzip -9n >"$output"
