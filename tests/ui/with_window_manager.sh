#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# with_window_manager.sh COMMAND [ARGS...]
# Runs COMMAND on a virtual X display of its own, managed by openbox, as on a
# user's desktop, and ends with COMMAND's status. Ends with 77 (skipped) when Xvfb
# or openbox is not installed. The display is a free one, so that several runs
# can go at once; the display and the window manager end with the command.
set -u

for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=
wm=
finish() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# Starts Xvfb on a free display and openbox on it: false when either did not
# come up (another server taking the same display at the same moment, say).
start_display() {
    rm -f "$work/display"
    mkfifo "$work/display"
    # Xvfb picks a free display itself and writes its number once it takes clients.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    local number
    read -r -t 30 number <"$work/display" || return 1
    export DISPLAY=":$number"
    HOME="$work" openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    # The window manager manages the screen once it has named itself on the root window.
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$wm" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

started=false
for _ in 1 2 3; do
    if start_display; then
        started=true
        break
    fi
    [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    wm= xvfb=
done
if ! $started; then
    echo "no X display with openbox could be started:" >&2
    cat "$work/xvfb.log" "$work/openbox.log" >&2
    exit 1
fi
unset WAYLAND_DISPLAY

QT_QPA_PLATFORM=xcb "$@"
