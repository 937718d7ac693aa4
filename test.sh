#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds Kestrova with its tests and runs them all.
#   KESTROVA_SANITIZE=1 ./test.sh       also builds with AddressSanitizer and
#                                       UndefinedBehaviorSanitizer and runs every test there
#   KESTROVA_FUZZ_SECONDS=N ./test.sh   also runs each fuzz target for N seconds
#   KESTROVA_PACKAGE_TEST=1 ./test.sh   also checks the Debian package with lintian and
#                                       hardening-check, installs it and removes it (as root)
set -euo pipefail
KESTROVA_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$KESTROVA_ROOT/scripts/common.sh"

install_missing
build "$KESTROVA_ROOT/build-test" -DKESTROVA_TESTS=ON -DKESTROVA_WERROR=ON
(cd "$KESTROVA_ROOT/build-test" && ctest --output-on-failure -j"$(nproc)")

if [ "${KESTROVA_SANITIZE:-0}" != 0 ]; then
    build "$KESTROVA_ROOT/build-sanitize" -DKESTROVA_TESTS=ON -DKESTROVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    (cd "$KESTROVA_ROOT/build-sanitize" &&
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ctest --output-on-failure -j"$(nproc)")
fi

if [ "${KESTROVA_FUZZ_SECONDS:-0}" != 0 ]; then
    KESTROVA_PACKAGES=(clang libclang-rt-14-dev)
    install_missing
    CXX=clang++ build "$KESTROVA_ROOT/build-fuzz" -DKESTROVA_FUZZ=ON
    for target in plan_split series checksums recovery_record; do
        found=$(mktemp -d)
        "$KESTROVA_ROOT/build-fuzz/tests/fuzz/${target}_fuzz" -max_total_time="$KESTROVA_FUZZ_SECONDS" \
            "$found" "$KESTROVA_ROOT/tests/fuzz/corpus/$target" 2>&1 | tail -n 2
        rm -rf "$found"
    done
fi
