#!/usr/bin/env bash
# What both built programs do alike on the command line, one row of the
# table per program: --help and --version, and which of them wins; the
# options the usage line names, and its example; an option they do not
# know; and output that a full disk refuses.
# Arguments: the source folder, the project's version, then the programs.
set -u
source_dir=$1
version=$2
shift 2
source "$(dirname "$0")/support/cli_helpers.sh"

# The copyright line --version ends with, made from LICENSE.
holder=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
license=$(sed -n '1s/ License$//p' "$source_dir/LICENSE")
copyright="Copyright (c) $holder. License: $license <https://opensource.org/licenses/$license>."
[ -n "$holder" ] && [ -n "$license" ] || fail "LICENSE names no holder or no license"

# The program under test, run through $LAGRANGE_WRAPPER (memcheck) when the
# suite asks.
program() {
    ${LAGRANGE_WRAPPER:-} "$tool" "$@"
}
export -f program

# check_program NAME ARGS INPUT: ARGS and INPUT (printf's format) make a
# run of NAME with output.
check_program() {
    local name=$1 args=$2 input=$3 option example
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

    # Each option the usage line names is one the program takes.
    for option in $(head -n 1 "$work/help" | grep -o -- '--[a-z]*'); do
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
}

programs=("$@")
# The table is read from descriptor 3, so that the programs' standard
# input is not the table.
while IFS='|' read -r -u 3 name args input; do
    check_program "$name" "$args" "$input"
done 3<<'EOF'
lagrange||1 0 7 0
lagrange-run|4|POP\nNUM 7\nEND\n\n
EOF

finish "shared cli"
