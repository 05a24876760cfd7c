#!/usr/bin/env bash
# What a user installs: `cmake --install` and the .deb both give the tool
# and its manual page; the page renders without warnings and its synopsis
# is the one --help prints.
set -u
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
tool=$work/prefix/bin/lagrange
page=$work/prefix/share/man/man1/lagrange.1
[ -x "$tool" ] || fail "no executable at bin/lagrange"
[ -f "$page" ] || fail "no manual page at share/man/man1/lagrange.1"

warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"

synopsis=$(MANWIDTH=200 man -l "$page" 2>/dev/null | sed -n '/^SYNOPSIS/{n;p;q}' | sed 's/^ *//')
usage=$("$tool" --help | sed -n '1s/^usage: //p')
[ -n "$usage" ] && [ "$synopsis" = "$usage" ] || fail "synopsis '$synopsis' is not --help's '$usage'"
MANWIDTH=200 man -l "$page" 2>/dev/null | grep -q "lagrange $version" || fail "the page does not carry version $version"
[ "$("$tool" --version)" = "lagrange $version" ] || fail "--version is not lagrange $version"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$work"/lagrange_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    fail "no .deb for version $version"
else
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb has version $(dpkg-deb -f "$deb" Version)"
    dpkg-deb -f "$deb" Description | grep -q "Lagrange" || fail "the .deb has no description"
    contents=$(dpkg-deb -c "$deb")
    for file in ./usr/bin/lagrange ./usr/share/man/man1/lagrange.1; do
        grep -q " $file\$" <<<"$contents" || fail "the .deb lacks $file"
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "install: all checks passed"
