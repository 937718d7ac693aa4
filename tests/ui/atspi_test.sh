#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# atspi_test.sh KESTROVA
# Reads the running program as a screen reader does, through AT-SPI (atspi_test.py),
# on a session bus of its own with its own accessibility bus and registry. Run on
# an X display (with_window_manager.sh). Ends with 77 (skipped) when D-Bus, the
# AT-SPI services or pyatspi are not installed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher

if ! command -v dbus-daemon >/dev/null || [ ! -x "$launcher" ] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
    echo "dbus-daemon, at-spi2-core or python3-pyatspi is not installed: skipped"
    exit 77
fi

work=$(mktemp -d)
bus=
a11y=
finish() {
    [ -n "$a11y" ] && kill "$a11y" 2>/dev/null && wait "$a11y" 2>/dev/null
    [ -n "$bus" ] && kill "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

mkfifo "$work/address"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/address" 2>"$work/bus.log" &
bus=$!
if ! read -r -t 30 address <"$work/address"; then
    echo "the session bus did not start" >&2
    exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$address
export XDG_RUNTIME_DIR=$work
# The accessibility bus and its registry, which the program and pyatspi find
# through the session bus. The launcher starts the registry itself.
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
a11y=$!

"$python" "$here/atspi_test.py" "$@"
