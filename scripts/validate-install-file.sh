#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks one file that the install and the package carry, with the tool made
# for it. Exits 77 (a skip for ctest) with the reason when the tool is missing.
#   validate-install-file.sh desktop|metainfo|man FILE
set -euo pipefail
kind=$1
file=$2

need() {
    command -v "$1" >/dev/null || {
        echo "skipped: $1 is not installed (package $2)"
        exit 77
    }
}

case $kind in
desktop)
    need desktop-file-validate desktop-file-utils
    desktop-file-validate "$file"
    ;;
metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net "$file"
    ;;
man)
    need groff groff-base
    # groff reports a faulty page on standard error but still exits 0.
    warnings=$(groff -man -ww -z -Tutf8 "$file" 2>&1)
    [ -z "$warnings" ] || {
        echo "$warnings"
        exit 1
    }
    ;;
*)
    echo "unknown kind: $kind" >&2
    exit 2
    ;;
esac
