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
# taking memory for two billion points: the address space is capped, which
# also catches memory reserved but never touched. AddressSanitizer and
# valgrind need far more address space of their own, so under them the
# run is held to nothing but its message.
printf '2000000000 1 2 3' >"$work/vast"
cap='ulimit -v 100000 &&'
[ -n "${ASAN_OPTIONS+set}${LAGRANGE_WRAPPER:+set}" ] && cap=''
expect 1 'line 1: expected y of point 2 of 2000000000 in case 1, found the end of input' \
    "$cap"' lagrange <"$work/vast"'

# Memory that runs out is reported, after the programs already finished:
# two million points need more memory than the cap allows.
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

# A full disk is reported before bad input, whether the bad token ends the
# input (it is known bad only after the finished program is written) or a
# line feed ends it first.
for input in '1 0 1\n2 1 x' '1 0 1\n2 1 x\n'; do
    expect 1 '^lagrange: write error' "printf '$input' | lagrange >/dev/full"
    printf "lagrange: write error: No space left on device\nlagrange: line 2: %s\n" \
        "expected y of point 1 of 2 in case 2, found 'x', which is not an integer" >"$work/expected"
    cmp -s "$work/err" "$work/expected" || fail "'$input' to a full disk said: $(cat "$work/err")"
done

# FILE operands, through real files. Each row, its fields split at "@": the
# exit status, a pattern for stderr, the command (run in $work/files), and
# the inputs whose programs make its standard output, in order, each as the
# tool writes them for that input alone on standard input. "bad" gives the
# programs of "bad-part", its cases before the fault. A second "-" reads
# on just past the first's final count, as standard input here can seek.
mkdir "$work/files"
cp "$examples/cases.txt" "$work/files/"
printf '1 0 1 0' >"$work/files/one"
printf '2 1 3 2 5\n0\n' >"$work/files/two"
printf '1 0 3\n0' >"$work/files/piped"
printf '1 0 4\n1 0 x\n0\n' >"$work/files/bad"
printf '1 0 4 0' >"$work/files/bad-part"
printf '1 0 5 0' >"$work/files/--help"
printf '1 0 6 0 1 0 7 0' >"$work/files/two-streams"
printf '1 0 6 0' >"$work/files/first-stream"
printf '1 0 7 0' >"$work/files/second-stream"
not_an_integer="line 2: expected y of point 1 of 1 in case 2, found 'x', which is not an integer\$"
while IFS='@' read -r status pattern command inputs; do
    expect "$status" "$pattern" "cd \"\$work/files\" && $command"
    (cd "$work/files" && for input in $inputs; do lagrange <"$input"; done) >"$work/expected"
    cmp -s "$work/expected" "$work/out" || fail "'$command' wrote: $(head -c 300 "$work/out")"
done <<ROWS
0@@lagrange one two@one two
0@@lagrange cases.txt one@cases.txt one
0@@lagrange one - two <piped@one piped two
0@@lagrange - one -- - <two-streams@first-stream one second-stream
0@@lagrange -- --help@--help
2@^lagrange: unknown option '-x'\$@lagrange one -x@
1@^lagrange: missing: No such file or directory\$@lagrange one missing two@one two
1@^lagrange: bad: $not_an_integer@lagrange bad two@bad-part two
1@^lagrange: -: $not_an_integer@lagrange - two <bad@bad-part two
1@^lagrange: $not_an_integer@lagrange <bad@bad-part
1@^lagrange: -: line 1: expected the count of case 1, found the end of input@lagrange - - </dev/null@
1@^lagrange: \\.: read error: Is a directory\$@lagrange one . two@one two
1@^lagrange: 'no\\\\x0asuch': No such file or directory\$@lagrange one \$'no\\nsuch'@one
ROWS

# --progress changes nothing on standard output nor in the status, with
# standard input a file or a pipe and FILE operands, and standard error,
# each drawing of the line taken as a terminal takes a carriage return,
# holds the messages of the run without it; without it, standard error
# holds no carriage return.
python3 -c '
import random
r = random.Random(3)
for _ in range(20000):
    n = r.randint(1, 6)
    print(n, " ".join(f"{x} {r.randint(-99, 99)}" for x in r.sample(range(-999, 999), n)))
print("2 4 1 4 2")
print(0)' >"$work/many_cases"
for run in 'lagrange "$@" <"$work/many_cases"' 'cat "$work/many_cases" | lagrange "$@"' \
    'lagrange "$@" "$work/many_cases" "$examples/bad_token.txt" "$work/missing" - <"$work/many_cases"'; do
    bash -c "$run" - >"$work/plain.out" 2>"$work/plain.err"
    plain=$?
    bash -c "$run" - --progress >"$work/shown.out" 2>"$work/shown.err"
    shown=$?
    [ "$shown" -eq "$plain" ] || fail "--progress ($run) exited $shown, not $plain"
    cmp -s "$work/plain.out" "$work/shown.out" || fail "--progress ($run) changed standard output"
    ! grep -q $'\r' "$work/plain.err" || fail "without --progress ($run), a carriage return on standard error"
    sed 's/.*\r//' "$work/shown.err" | cmp -s - "$work/plain.err" ||
        fail "--progress ($run) left on standard error: $(od -c "$work/shown.err" | head -5)"
done

finish "cli"
