#!/usr/bin/env bash
# What both built programs do alike on the command line, one row of the
# table per program: --help and --version, each line within 80 columns,
# and which of them wins; the options the usage names, and its example; an
# option they do not know; output that a full disk refuses; and a reader
# that leaves early.
# Arguments: the source folder, the project's version, then the programs.
set -u
source_dir=$1
version=$2
shift 2
source "$(dirname "$0")/support/cli_helpers.sh"

# The copyright and license lines --version ends with, made from LICENSE.
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
license=$(sed -n '1s/ License$//p' "$source_dir/LICENSE")
copyright="Copyright (c) $holder.
License: $license <https://opensource.org/licenses/$license>."
[ -n "$holder" ] && [ -n "$license" ] || fail "LICENSE names no holder or no license"

# The program under test, run through $LAGRANGE_WRAPPER (memcheck) when the
# suite asks.
program() {
    ${LAGRANGE_WRAPPER:-} "$tool" "$@"
}
export -f program

# fits NAME FILE: every line of FILE, NAME's output, is within 80 columns.
fits() {
    local wide
    wide=$(LC_ALL=C awk 'length($0) > 80 { print length($0) ": " $0 }' "$2")
    [ -z "$wide" ] || fail "$1 writes lines wider than 80 columns: $wide"
}

# check_program NAME ARGS INPUT ENDLESS: ARGS and INPUT (printf's format)
# make a run of NAME with output; ENDLESS (printf's format), repeated for
# ever, is input that it never finishes.
check_program() {
    local name=$1 args=$2 input=$3 endless=$4 option example
    export tool=
    for path in "${programs[@]}"; do
        [ "$(basename "$path")" = "$name" ] && tool=$path
    done
    [ -n "$tool" ] || { fail "$name was not given"; return; }

    expect 0 '' 'program --help'
    [[ "$(head -n 1 "$work/out")" == "usage: $name [--help | --version]"* ]] ||
        fail "$name --help starts: $(head -n 1 "$work/out")"
    grep -q '^Exit status: ' "$work/out" || fail "$name --help gives no exit status"
    cp "$work/out" "$work/help"
    fits "$name --help" "$work/help"

    # Each option the usage, up to its first empty line, names is one the
    # program takes.
    for option in $(sed '/^$/q' "$work/help" | grep -o -- '--[a-z][a-z-]*'); do
        program "$option" </dev/null >/dev/null 2>"$work/err"
        ! grep -q 'unknown option' "$work/err" || fail "$name --help names $option: $(cat "$work/err")"
    done

    # The example prints what it says, run with the programs under test.
    example=$(sed -n 's/^Example (prints \([^)]*\)): //p' "$work/help")
    [ -n "$example" ] || fail "$name --help gives no example"
    [ "$(PATH="$(dirname "$tool"):$PATH" bash -c "$example")" = \
        "$(sed -n 's/^Example (prints \([^)]*\)): .*/\1/p' "$work/help")" ] ||
        fail "$name --help's example does not print what it says: $example"

    expect 0 '' 'program --version'
    printf '%s %s\n%s\n' "$name" "$version" "$copyright" >"$work/version"
    cmp -s "$work/out" "$work/version" || fail "$name --version: $(cat "$work/out")"
    fits "$name --version" "$work/out"

    # The first of --help and --version wins, whatever follows it.
    expect 0 '' 'program --version --help --frobnicate'
    cmp -s "$work/out" "$work/version" || fail "$name --version before others: $(cat "$work/out")"
    expect 0 '' 'program --help --version --frobnicate'
    grep -q "^usage: $name " "$work/out" || fail "$name --help before others: $(cat "$work/out")"

    expect 2 . 'program --frobnicate </dev/null'
    printf "%s: unknown option '--frobnicate'\nTry '%s --help' for more information.\n" \
        "$name" "$name" >"$work/mistake"
    cmp -s "$work/err" "$work/mistake" || fail "$name --frobnicate said: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$name --frobnicate wrote to standard output"

    for run in "program --help" "program --version" "printf '$input' | program $args"; do
        expect 1 "^$name: write error: No space left on device\$" "$run >/dev/full"
    done

    # A reader that leaves early ends the run as it ends cat: by SIGPIPE
    # (status 128 + 13), quietly, and promptly rather than at the time limit.
    expect 0 '' "while printf '$endless'; do :; done |
        { timeout 20 bash -c 'program $args'; echo \$? >\"\$work/status\"; } | head -n 1"
    [ "$(cat "$work/status")" = 141 ] ||
        fail "$name, its reader gone, ended with status $(cat "$work/status"), not 141"
}

programs=("$@")
# The table is read from descriptor 3, so that the programs' standard
# input is not the table.
while IFS='|' read -r -u 3 name args input endless; do
    check_program "$name" "$args" "$input" "$endless"
done 3<<'EOF'
lagrange||1 0 7 0|1 0 7\n
lagrange-run|4|POP\nNUM 7\nEND\n\n|POP\nNUM 7\nEND\n\n
EOF

finish "shared cli"
