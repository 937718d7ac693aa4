#!/usr/bin/env bash
# Installs what is missing, builds Kestrova with its tests and runs them all.
set -euo pipefail
KESTROVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KESTROVA_ROOT/scripts/common.sh"

install_missing
build "$KESTROVA_ROOT/build-test" -DKESTROVA_TESTS=ON -DKESTROVA_WERROR=ON
cd "$KESTROVA_ROOT/build-test"
ctest --output-on-failure -j"$(nproc)"
