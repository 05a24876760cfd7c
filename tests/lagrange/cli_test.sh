#!/usr/bin/env bash
# The built tool through real file descriptors: exit statuses, a closed
# pipe, unreadable input and memory that must not follow the count. What
# it shares with lagrange-run on the command line is in cli_shared_test.sh.
set -u
export tool=$1 examples=$2
source "$(dirname "$0")/../support/cli_helpers.sh"

# The tool, run through $LAGRANGE_WRAPPER (memcheck) when the suite asks.
lagrange() {
    ${LAGRANGE_WRAPPER:-} "$tool" "$@"
}
export -f lagrange

expect 0 '' 'lagrange <"$examples/cases.txt"'
[ "$(grep -c '^END$' "$work/out")" -eq 3 ] || fail "the example should give three programs"

expect 1 '^lagrange: read error: Is a directory$' 'lagrange <"$work"'

# A vast count with three numbers after it fails at once, without first
# making room for two billion points: the address space is capped, which
# also catches room reserved but never touched. AddressSanitizer and
# valgrind need far more address space of their own, so under them the
# run is held to nothing but its message.
printf '2000000000 1 2 3' >"$work/vast"
cap='ulimit -v 100000 &&'
[ -n "${ASAN_OPTIONS+set}${LAGRANGE_WRAPPER:+set}" ] && cap=''
expect 1 'line 1: expected y of point 2 of 2000000000 in case 1, found the end of input' \
    "$cap"' lagrange <"$work/vast"'

# Memory that runs out is reported, after the programs already finished:
# two million points need more room than the cap allows.
if [ -n "$cap" ]; then
    { printf '1 0 7\n2000000\n'; seq 1 4000000; echo 0; } >"$work/huge"
    expect 1 '^lagrange: out of memory$' 'ulimit -v 40000 && lagrange <"$work/huge"'
    [ "$(cat "$work/out")" = "$(printf 'POP\nNUM 7\nEND')" ] || fail "finished program lost: $(head -c 200 "$work/out")"
fi

# A reader that leaves early ends an endless run promptly: the tool dies of
# the broken pipe (128 + SIGPIPE) rather than running into the time limit.
expect 0 '^status 141$' \
    'yes "5 1 2 3 4 5 6 7 8 9 10" | { timeout 20 bash -c lagrange; echo "status $?" >&2; } | head -n 3'
[ "$(cat "$work/out")" = "$(printf 'DUP\nDUP\nNUM 3')" ] || fail "head saw: $(cat "$work/out")"

# Bad input keeps the finished programs on standard output.
printf '1 0 7\n2 1 x\n' >"$work/bad"
expect 1 "^lagrange: line 2: expected y of point 1 of 2 in case 2, found 'x', which is not an integer$" \
    'lagrange <"$work/bad"'
[ "$(cat "$work/out")" = "$(printf 'POP\nNUM 7\nEND')" ] || fail "finished program lost: $(cat "$work/out")"

finish "cli"
