#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Kestrova and starts it.
set -euo pipefail
KESTROVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KESTROVA_ROOT/scripts/common.sh"

install_missing
build "$KESTROVA_ROOT/build" -DKESTROVA_TESTS=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no windows; try build/cli/kestrova-cli --help"
    exit 0
fi
exec "$KESTROVA_ROOT/build/app/kestrova"
