#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Kestrova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package as a maintainer and a user would: lintian, the
# hardening of its programs, then installs it on this machine, checks the
# installed programs, man page and files, and removes the package again, leaving
# the machine as it found it: it installs nothing else (all dependencies must be
# there already) and replaces no installed kestrova. Since it changes the system,
# it runs only when asked with KESTROVA_PACKAGE_TEST=1, and needs root; it exits
# 77 (a skip for ctest) with the reason when it does not run.
#   package-test.sh --build BUILD_DIR    builds the package from BUILD_DIR first
#   package-test.sh PACKAGE.deb          tests a package built already
set -euo pipefail

skip() {
    echo "skipped: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ "${KESTROVA_PACKAGE_TEST:-0}" = 1 ] ||
    skip "it installs and removes the package on this machine; set KESTROVA_PACKAGE_TEST=1 to run it"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null || skip "not a Debian system"
# Asked for, the checks must run: a missing tool is a failure, not a skip.
for tool in lintian:lintian hardening-check:devscripts readelf:binutils; do
    command -v "${tool%%:*}" >/dev/null ||
        fail "${tool%%:*} is not installed (package ${tool#*:}; ./test.sh installs it with KESTROVA_PACKAGE_TEST=1)"
done
# One test at a time on a machine, however many build trees run it.
exec 9>/var/lock/kestrova-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' kestrova 2>/dev/null | grep -q 'install ok installed'; then
    skip "a kestrova package is installed already, and this test does not replace it"
fi

work=$(mktemp -d)
installed_here=0
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }

cleanup() {
    local status=$?
    if [ "$installed_here" = 1 ] && dpkg-query -W -f='${Status}' kestrova 2>/dev/null | grep -q 'install ok'; then
        apt_get purge kestrova >/dev/null || status=1
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

if [ "${1:-}" = --build ]; then
    (cd "$2" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack could not build the package"
    deb=$(ls "$work"/package/kestrova_*.deb)
else
    deb=$(realpath "$1")
fi

depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *libc6* && $depends == *libstdc++6* && $depends == *libisal2* ]] || fail "dependencies not found by dpkg-shlibdeps: '$depends'"
# Loaded when first needed, so named by hand: the package must still depend on it.
[[ $depends == *libssl3* ]] || fail "no dependency on OpenSSL's libcrypto: '$depends'"
[ "$(dpkg-deb -f "$deb" Suggests)" = bash-completion ] || fail "the package does not suggest bash-completion"
package_version=$(dpkg-deb -f "$deb" Version)

# lintian: no error and no warning (its exit status 2 with --fail-on), nor the
# info tags of missing hardening or desktop keywords; status 1: it could not check.
lintian_status=0
lintian_report=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
[ "$lintian_status" = 0 ] || [ "$lintian_status" = 2 ] ||
    fail "lintian could not check the package:"$'\n'"$lintian_report"
if [ "$lintian_status" = 2 ] ||
    grep -q -E 'hardening-no-bindnow|hardening-no-fortify-functions|desktop-entry-lacks-keywords-entry' \
        <<<"$lintian_report"; then
    fail "lintian:"$'\n'"$lintian_report"
fi

# Hardening, as dpkg-buildflags gives it: hardening-check for PIE, the stack
# protector, fortify, relro and bind-now (control flow protection is not among
# Debian 12's flags). It passes a program that calls no function fortify could
# protect, so readelf makes sure that each calls fortified ones and is linked
# with relro and bind-now.
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
for program in "$work"/unpacked/usr/bin/*; do
    name=$(basename "$program")
    report=$(hardening-check --nocfprotection "$program") || fail "hardening-check:"$'\n'"$report"
    # Whole outputs, not pipes into grep -q, which would cut readelf off.
    header=$(readelf -hW "$program")
    segments=$(readelf -lW "$program")
    dynamic=$(readelf -dW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position independent"
    grep -q GNU_RELRO <<<"$segments" || fail "$name has no read-only relocations"
    grep -q -E 'FLAGS.*(BIND_NOW| NOW)' <<<"$dynamic" || fail "$name is not linked with bind-now"
    grep -q -E ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" ||
        fail "$name calls no fortified function: built without -D_FORTIFY_SOURCE?"
done

# Only the package itself may go in, so that removing it restores the machine;
# missing dependencies would come from the network and stay.
to_install=$(apt-get -s -qq install "$deb" 2>/dev/null | awk '/^Inst /{print $2}' | paste -sd ' ')
[ "$to_install" = kestrova ] || skip "installing the package would also install: ${to_install/kestrova/}"
installed_here=1
apt_get install "$deb" >/dev/null || fail "apt-get could not install $deb"

version=$(/usr/bin/kestrova-cli --version) || fail "kestrova-cli --version failed"
[ "$(head -n 1 <<<"$version")" = "kestrova-cli (Kestrova) $package_version" ] ||
    fail "kestrova-cli --version says '$version', the package is $package_version"

# A split and join round trip through the installed program.
mkdir "$work/trip" "$work/trip/parts"
head -c 3000017 /dev/urandom >"$work/trip/source"
(cd "$work/trip" && /usr/bin/kestrova-cli split source --count 3 --to parts --quiet >/dev/null) ||
    fail "the installed split failed"
(cd "$work/trip" && /usr/bin/kestrova-cli join parts/source.0000 --to joined --delete --quiet >/dev/null) ||
    fail "the installed join failed"
cmp -s "$work/trip/source" "$work/trip/joined" || fail "the joined file differs from the source"
[ -z "$(ls -A "$work/trip/parts")" ] || fail "join --delete left split files"

page=$(MANPAGER=cat MANWIDTH=80 man kestrova-cli 2>/dev/null) || fail "man kestrova-cli failed"
grep -q 'split a file into numbered split files' <<<"$page" || fail "man kestrova-cli does not show the page"
for file in /usr/share/bash-completion/completions/kestrova-cli /usr/share/man/man1/kestrova-cli.1.gz; do
    [ -f "$file" ] || fail "$file is not installed"
done
doc=/usr/share/doc/kestrova
grep -q '^License: GPL-3.0+$' "$doc/copyright" || fail "$doc/copyright does not give the licence"
zcat "$doc/changelog.gz" >"$work/changelog" || fail "$doc/changelog.gz is not installed"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$package_version" ] ||
    fail "the changelog's newest entry is not $package_version"
if dpkg -L kestrova | grep -q '^/usr/bin/kestrova$'; then
    for file in /usr/share/applications/kestrova.desktop /usr/share/icons/hicolor/scalable/apps/kestrova.svg \
        /usr/share/metainfo/example.harnwick.Kestrova.metainfo.xml /usr/share/man/man1/kestrova.1.gz; do
        [ -f "$file" ] || fail "$file is not installed"
    done
fi

apt_get purge kestrova >/dev/null || fail "apt-get could not remove the package"
for file in /usr/bin/kestrova-cli /usr/share/doc/kestrova; do
    [ ! -e "$file" ] || fail "$file is still there after the removal"
done
echo "installed, checked and removed $(basename "$deb")"
