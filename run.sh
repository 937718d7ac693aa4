#!/usr/bin/env bash
# Installs what is missing, builds Kestrova and starts it.
set -euo pipefail
KESTROVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KESTROVA_ROOT/scripts/common.sh"

install_missing
build "$KESTROVA_ROOT/build" -DKESTROVA_TESTS=OFF
exec "$KESTROVA_ROOT/build/cli/kestrova-cli" --help
