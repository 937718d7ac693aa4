#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the package's changelog made from NEWS.md: a small NEWS file of two
# versions gives the Debian changelog dpkg reads back, compressed as Debian
# wants it; a version without its news, a heading of another form or versions
# out of date order fail without leaving a changelog; and the project's own
# NEWS.md gives lines that lintian accepts. Exits 77 (a skip for ctest) without dpkg-parsechangelog.
#   debian_changelog_test.sh debian-changelog.sh NEWS.md VERSION
set -u
generate=$(realpath "$1") || exit 1
news=$(realpath "$2") || exit 1
version=$3
command -v dpkg-parsechangelog >/dev/null || {
    echo "skipped: dpkg-parsechangelog is not installed (package dpkg-dev)"
    exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
maintainer='Kestrova developers <kestrova@harnwick.example>'
# The sign-off times are UTC whatever the machine's zone.
export TZ=America/New_York

cat >NEWS.md <<'EOF'
# News

Text before the first version is not part of the changelog.

## 1.1 (2026-03-02 09:05 UTC)

- First change, on two
  lines.
- Second change.

## 1.0 (2026-01-31 17:40 UTC)

- First release.
EOF

"$generate" NEWS.md 1.1 "$maintainer" changelog.gz || fail "no changelog from a good NEWS.md"
# Debian's form: maximal compression, without the file's name or time (gzip -9n).
zcat changelog.gz >changelog
gzip -9n <changelog | cmp -s - changelog.gz || fail "changelog.gz is not as gzip -9n makes it"
expected='kestrova (1.1) unstable; urgency=medium

  * First change, on two
    lines.
  * Second change.

 -- Kestrova developers <kestrova@harnwick.example>  Mon, 02 Mar 2026 09:05:00 +0000

kestrova (1.0) unstable; urgency=medium

  * First release.

 -- Kestrova developers <kestrova@harnwick.example>  Sat, 31 Jan 2026 17:40:00 +0000'
[ "$(cat changelog)" = "$expected" ] || fail "changelog differs:"$'\n'"$(cat changelog)"
parsed=$(dpkg-parsechangelog -l changelog --all --format rfc822 -S Version 2>&1 | grep . | paste -sd ' ')
[ "$parsed" = "1.1 1.0" ] || fail "dpkg-parsechangelog reads the versions as '$parsed'"

# A version bumped without its news, a heading the changelog cannot take, and
# an older version dated as late as the newer one.
sed 's/^## 1.0 (.*/## 1.0, January/' NEWS.md >bad-heading.md
sed 's/^## 1.0 (.*/## 1.0 (2026-03-02 09:05 UTC)/' NEWS.md >same-time.md
for case in "1.2:NEWS.md" "1.1:bad-heading.md" "1.1:same-time.md"; do
    rm -f out.gz
    if "$generate" "${case#*:}" "${case%%:*}" "$maintainer" out.gz 2>/dev/null; then
        fail "${case#*:} taken for version ${case%%:*}"
    fi
    [ ! -s out.gz ] || fail "${case#*:} for version ${case%%:*} left a changelog"
done

# The news of the next version, under "## Unreleased" at the top, is left out;
# an "## Unreleased" below a version is a mistake.
{
    printf '# News\n\n## Unreleased\n\n- Not yet.\n\n'
    sed -n '/^## 1.1/,$p' NEWS.md
} >unreleased.md
rm -f out.gz
"$generate" unreleased.md 1.1 "$maintainer" out.gz || fail "no changelog from a NEWS.md with unreleased news"
[ "$(zcat out.gz 2>/dev/null)" = "$expected" ] || fail "unreleased news reached the changelog:"$'\n'"$(zcat out.gz)"
sed 's/^## 1.0 (.*/## Unreleased/' NEWS.md >late-unreleased.md
rm -f out.gz
if "$generate" late-unreleased.md 1.1 "$maintainer" out.gz 2>/dev/null; then
    fail "an '## Unreleased' section below a version was taken"
fi
[ ! -s out.gz ] || fail "an '## Unreleased' section below a version left a changelog"

# The project's own news: parsed whole, newest first, and no line longer than
# lintian's 80 columns.
"$generate" "$news" "$version" "$maintainer" project.gz || fail "no changelog from $news for $version"
zcat project.gz >project
[ "$(dpkg-parsechangelog -l project -S Version)" = "$version" ] || fail "$news: the newest entry is not $version"
long=$(awk 'length > 80 && !/^ -- /' project)
[ -z "$long" ] || fail "$news gives lines longer than 80 columns:"$'\n'"$long"

[ "$failures" = 0 ] && echo "all changelog checks passed"
exit $((failures > 0))
