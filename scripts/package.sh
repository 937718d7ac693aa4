#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Kestrova: installs what is missing, builds
# without the tests with the flags of dpkg-buildflags alone (build type None, as
# Debian's own package builds), and leaves kestrova_VERSION_ARCH.deb in
# build-package/.
set -euo pipefail
KESTROVA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$KESTROVA_ROOT/scripts/common.sh"

install_missing
build "$KESTROVA_ROOT/build-package" -DCMAKE_BUILD_TYPE=None -DKESTROVA_TESTS=OFF
(cd "$KESTROVA_ROOT/build-package" && cpack -G DEB >/dev/null)
ls "$KESTROVA_ROOT"/build-package/kestrova_*.deb
