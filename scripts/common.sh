# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by run.sh and test.sh: install what is missing, then configure and build.
# Sourced, not run.

# qt6-wayland lets the windows open on a Wayland desktop without XWayland.
# libssl-dev and zlib1g-dev bring SHA-256, MD5 and CRC-32; libisal-dev the
# Reed-Solomon code of the recovery files; xfsprogs and
# btrfs-progs make the file systems the fault tests mount; dpkg-dev
# (dpkg-shlibdeps) builds the package; man-db, groff-base, desktop-file-utils and
# appstream check what it installs. xvfb, openbox, x11-utils and xdotool give the
# focus tests a desktop with a window manager; dbus-daemon, at-spi2-core and
# python3-pyatspi let a test read the windows as a screen reader does; strace
# shows a test each wait for the disk that a run's system calls make.
KESTROVA_PACKAGES=(g++ cmake make libgtest-dev libssl-dev zlib1g-dev qt6-base-dev qt6-svg-dev qt6-wayland
    libisal-dev xfsprogs btrfs-progs dpkg-dev man-db groff-base desktop-file-utils appstream
    xvfb openbox x11-utils xdotool dbus-daemon at-spi2-core python3-pyatspi strace)
# The package test, when asked for, checks the package with lintian and
# hardening-check (devscripts).
if [ "${KESTROVA_PACKAGE_TEST:-0}" = 1 ]; then
    KESTROVA_PACKAGES+=(lintian devscripts)
fi

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=() p
    for p in "${KESTROVA_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    # Another install under way (an update manager, a second build) holds the
    # package manager's lock: wait for it instead of failing.
    as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]
build() {
    local dir=$1
    shift
    cmake -S "$KESTROVA_ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}
