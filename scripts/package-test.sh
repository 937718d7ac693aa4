#!/usr/bin/env bash
# Installs the Debian package on this machine as a user would, checks the
# installed programs, man page and files, and removes the package again, leaving
# the machine as it found it: it installs nothing else (all dependencies must be
# there already) and replaces no installed kestrova. Needs root; exits 77 (a
# skip for ctest) with the reason when it cannot run here.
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

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null && command -v dpkg-query >/dev/null || skip "not a Debian system"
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
[[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "dependencies not found by dpkg-shlibdeps: '$depends'"

# Only the package itself may go in, so that removing it restores the machine;
# missing dependencies would come from the network and stay.
to_install=$(apt-get -s -qq install "$deb" 2>/dev/null | awk '/^Inst /{print $2}' | paste -sd ' ')
[ "$to_install" = kestrova ] || skip "installing the package would also install: ${to_install/kestrova/}"
installed_here=1
apt_get install "$deb" >/dev/null || fail "apt-get could not install $deb"

version=$(/usr/bin/kestrova-cli --version) || fail "kestrova-cli --version failed"
[[ $version =~ ^kestrova-cli\ \(Kestrova\)\ [0-9.]+$ ]] || fail "unexpected version text '$version'"

# A split and join round trip through the installed program.
mkdir "$work/trip" "$work/trip/parts"
head -c 3000017 /dev/urandom >"$work/trip/source"
(cd "$work/trip" && /usr/bin/kestrova-cli split source --count 3 --to parts --quiet >/dev/null) ||
    fail "the installed split failed"
(cd "$work/trip" && /usr/bin/kestrova-cli join parts/source.0000 --to joined --delete --quiet >/dev/null) ||
    fail "the installed join failed"
cmp -s "$work/trip/source" "$work/trip/joined" || fail "the joined file differs from the source"
[ -z "$(ls -A "$work/trip/parts")" ] || fail "join --delete left split files"

MANPAGER=cat MANWIDTH=80 man kestrova-cli 2>/dev/null | grep -q 'split a file into numbered split files' ||
    fail "man kestrova-cli does not show the page"
for file in /usr/share/bash-completion/completions/kestrova-cli /usr/share/man/man1/kestrova-cli.1.gz; do
    [ -f "$file" ] || fail "$file is not installed"
done
if dpkg -L kestrova | grep -q '^/usr/bin/kestrova$'; then
    for file in /usr/share/applications/kestrova.desktop /usr/share/icons/hicolor/scalable/apps/kestrova.svg \
        /usr/share/metainfo/example.harnwick.Kestrova.metainfo.xml /usr/share/man/man1/kestrova.1.gz; do
        [ -f "$file" ] || fail "$file is not installed"
    done
fi

apt_get purge kestrova >/dev/null || fail "apt-get could not remove the package"
[ ! -e /usr/bin/kestrova-cli ] || fail "kestrova-cli is still there after the removal"
echo "installed, checked and removed $(basename "$deb")"
