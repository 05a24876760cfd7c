#!/usr/bin/env bash
# What a user installs: `cmake --install` and the .deb both give the two
# programs, their compressed manual pages, their bash completion, the
# copyright file made from LICENSE and the changelog; each page renders without warnings and its
# synopsis is the one --help prints. The package holds the programs
# stripped and hardened, and a changelog whose latest entry is this
# version. This is the one test that installs from the build folder.
set -u
build=$1
version=$2
gmp=$3 # shared, or static for a build whose programs carry GMP
source=$(cd "$(dirname "$0")/.." && pwd)
source "$source/tests/support/cli_helpers.sh"

cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
# The date of the changelog's latest entry, as the pages show it.
dated=$(date -u -d "$(dpkg-parsechangelog -l "$source/changelog" -S Date)" +%F) ||
    fail "the changelog's latest entry has no date"
for program in lagrange lagrange-run; do
    tool=$work/prefix/bin/$program
    page=$work/prefix/share/man/man1/$program.1.gz
    [ -x "$tool" ] || fail "no executable at bin/$program"
    [ -f "$page" ] || fail "no manual page at share/man/man1/$program.1.gz"
    cmp -s "$work/prefix/share/bash-completion/completions/$program" "$source/completion/$program.bash" ||
        fail "share/bash-completion/completions/$program is not completion/$program.bash"
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program's manual page renders with warnings: $warnings"
    synopsis=$(MANWIDTH=200 man -l "$page" 2>/dev/null | sed -n '/^SYNOPSIS/{n;p;q}' | sed 's/^ *//')
    # The usage runs to --help's first empty line, its lines joined.
    usage=$("$tool" --help | sed '/^$/q' | tr -s ' \n' '  ' | sed -n 's/^usage: \(.*[^ ]\) *$/\1/p')
    [ -n "$usage" ] && [ "$synopsis" = "$usage" ] ||
        fail "$program: synopsis '$synopsis' is not --help's '$usage'"
    MANWIDTH=200 man -l "$page" 2>/dev/null | grep -q "lagrange $version" ||
        fail "$program's page does not carry the package's version $version"
    MANWIDTH=200 man -l "$page" 2>/dev/null | tail -n 1 | grep -q "^lagrange $version *$dated " ||
        fail "$program's page is not dated $dated, as the changelog's latest entry is"
    # The names stay whole at any width: no line ends in a piece of one,
    # hyphenated ("la-") or cut at its own hyphen ("lagrange-").
    for width in $(seq 40 130); do
        broken=$(gzip -dc "$page" | groff -man -Tascii -P-cbou -rLL="$width"n 2>/dev/null |
            grep -nE '(^|[^[:alnum:]])l(a(g(r(a(n(ge?)?)?)?)?)?)?-$')
        [ -z "$broken" ] || fail "$program's page breaks a name at width $width: $broken"
    done
done
tool=$work/prefix/bin/lagrange
for file in copyright changelog.gz; do
    [ -f "$work/prefix/share/doc/lagrange/$file" ] || fail "no share/doc/lagrange/$file"
done

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$work"/lagrange_"$version"_*.deb 2>/dev/null | head -n 1)
if [ -z "$deb" ]; then
    fail "no .deb for version $version"
else
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the .deb has version $(dpkg-deb -f "$deb" Version)"
    # GMP is the system's shared library, not a copy inside the programs,
    # unless the build was asked for a copy.
    if [ "$gmp" = shared ]; then
        dpkg-deb -f "$deb" Depends | grep -q libgmp10 || fail "the .deb does not depend on libgmp10"
    else
        dpkg-deb -f "$deb" Depends | grep -q libgmp && fail "the .deb depends on GMP, yet its programs carry it"
    fi
    dpkg-deb -f "$deb" Description | grep -q "Lagrange" || fail "the .deb has no description"
    root=$work/deb
    dpkg-deb -x "$deb" "$root" || fail "the .deb does not unpack"
    docs=$root/usr/share/doc/lagrange
    for file in usr/bin/lagrange usr/share/man/man1/lagrange.1.gz usr/bin/lagrange-run \
        usr/share/man/man1/lagrange-run.1.gz "${docs#"$root"/}"/copyright "${docs#"$root"/}"/changelog.gz \
        usr/share/bash-completion/completions/lagrange usr/share/bash-completion/completions/lagrange-run; do
        [ -f "$root/$file" ] || fail "the .deb lacks $file"
    done
    for program in lagrange lagrange-run; do
        completion=$root/usr/share/bash-completion/completions/$program
        cmp -s "$completion" "$source/completion/$program.bash" ||
            fail "the .deb's completion of $program is not completion/$program.bash"
        [ "$(stat -c %a "$completion")" = 644 ] || fail "the .deb's completion of $program is mode $(stat -c %a "$completion")"
    done
    [ ! -e "$root/usr/share/man/man1/lagrange.1" ] || fail "the .deb holds the manual page uncompressed"

    # The page is the built one, compressed with no name or time stamp.
    gzip -dc "$root/usr/share/man/man1/lagrange.1.gz" | cmp -s - "$build/lagrange.1" ||
        fail "the .deb's manual page is not the built lagrange.1"
    [ "$(od -An -tx1 -j3 -N5 "$root/usr/share/man/man1/lagrange.1.gz" | tr -d ' ')" = 0000000000 ] ||
        fail "the .deb's manual page is compressed with a name or time stamp"

    # Stripped, still the same programs, and hardened: position
    # independent, relocations read-only and bound at start.
    for program in lagrange lagrange-run; do
        packaged=$root/usr/bin/$program
        sections=$(readelf -SW "$packaged")
        grep -Eq '\.symtab|\.debug_|\.comment' <<<"$sections" && fail "the .deb's $program is not stripped"
        readelf -hW "$packaged" | grep -q 'Type: *DYN' || fail "the .deb's $program is not position independent"
        readelf -lW "$packaged" | grep -q GNU_RELRO || fail "the .deb's $program has no read-only relocations"
        readelf -dW "$packaged" | grep -q 'FLAGS.*BIND_NOW' || fail "the .deb's $program binds lazily"
        # The C++ runtime is inside; only GMP, when shared, the C library's
        # own parts and, in the sanitize preset's build, its runtimes are
        # loaded.
        needed=$(readelf -dW "$packaged" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
        while read -r library; do
            case $library in
            libc.so.6 | libm.so.6 | ld-linux-*.so.* | libasan.so.* | libubsan.so.*) ;;
            libgmp.so.10) [ "$gmp" = shared ] || fail "the .deb's $program loads GMP, yet carries it" ;;
            *) fail "the .deb's $program loads $library" ;;
            esac
        done <<<"$needed"
        if [ "$gmp" = shared ]; then
            grep -qx libgmp.so.10 <<<"$needed" || fail "the .deb's $program does not load the system's GMP"
        fi
    done
    [ "$(printf '2  1 3  2 5  0' | "$root/usr/bin/lagrange")" = "$(printf '2  1 3  2 5  0' | "$tool")" ] ||
        fail "the .deb's lagrange writes other programs than the installed one"
    [ "$(printf '2  1 3  2 5  0' | "$tool" | "$root/usr/bin/lagrange-run" 4)" = 9 ] ||
        fail "the .deb's lagrange-run does not run lagrange's program"

    # The copyright file is Debian's format with the holder and the terms
    # of LICENSE, word for word.
    holder=$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")
    grep -qx "Copyright: $holder" "$docs/copyright" || fail "the copyright file lacks 'Copyright: $holder'"
    diff <(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE") \
        <(sed -n '/^License: Expat$/,${/^License:/d;s/^ //;s/^\.$//;p}' "$docs/copyright") >/dev/null ||
        fail "the copyright file's license is not the terms of LICENSE"

    gzip -dc "$docs/changelog.gz" >"$work/changelog" || fail "changelog.gz does not decompress"
    latest=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)
    [ "$latest" = "$version" ] || fail "the changelog's latest entry is '$latest', not $version"
fi

finish "install"
