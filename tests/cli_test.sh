#!/usr/bin/env bash
# The built tool through real file descriptors: exit statuses, a full disk,
# a closed pipe, unreadable input and memory that must not follow the count.
set -u
export tool=$1 examples=$2
export work
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect STATUS STDERR-PATTERN COMMAND: runs the shell COMMAND with its
# stdout and stderr in $work/out and $work/err, unless it sends them
# elsewhere. An empty pattern means nothing may reach stderr.
expect() {
    local status=$1 pattern=$2 command=$3
    bash -c "$command" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$status" ] || fail "'$command' exited $got, not $status"
    if [ -z "$pattern" ]; then
        [ ! -s "$work/err" ] || fail "'$command' wrote to stderr: $(cat "$work/err")"
    else
        grep -Eq -- "$pattern" "$work/err" || fail "'$command': stderr lacks /$pattern/: $(cat "$work/err")"
    fi
}

expect 0 '' '"$tool" <"$examples/cases.txt"'
[ "$(grep -c '^END$' "$work/out")" -eq 3 ] || fail "the example should give three programs"

expect 1 '^lagrange: write error: No space left on device$' '"$tool" <"$examples/cases.txt" >/dev/full'
expect 1 '^lagrange: write error: ' '"$tool" --help >/dev/full'
expect 1 '^lagrange: read error: Is a directory$' '"$tool" <"$work"'

expect 2 "^lagrange: unknown argument '--frobnicate'" '"$tool" --frobnicate </dev/null'
[ ! -s "$work/out" ] || fail "a bad command line wrote to standard output"
expect 0 '' '"$tool" --version'
grep -Eq '^lagrange [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "--version: $(cat "$work/out")"

# A vast count with three numbers after it fails at once, without first
# making room for two billion points. The address space is capped too, to
# catch room reserved but never touched; AddressSanitizer's own reservation
# is far larger, so a sanitized build is held to its resident peak alone.
printf '2000000000 1 2 3' >"$work/vast"
cap='ulimit -v 200000 &&'
[ -n "${ASAN_OPTIONS+set}" ] && cap=''
expect 1 'line 1: expected y of point 2 of 2000000000 in case 1, found the end of input' \
    "$cap"' /usr/bin/time -f "peak %M KiB" -o "$work/peak" "$tool" <"$work/vast"'
peak=$(sed -n 's/^peak \([0-9]*\) KiB$/\1/p' "$work/peak")
[ -n "$peak" ] && [ "$peak" -lt 100000 ] || fail "a vast count took $(cat "$work/peak")"

# A reader that leaves early ends an endless run promptly: the tool dies of
# the broken pipe (128 + SIGPIPE) rather than running into the time limit.
expect 0 '^status 141$' \
    'yes "5 1 2 3 4 5 6 7 8 9 10" | { timeout 20 "$tool"; echo "status $?" >&2; } | head -n 3'
[ "$(cat "$work/out")" = "$(printf 'DUP\nDUP\nNUM 3')" ] || fail "head saw: $(cat "$work/out")"

# Bad input keeps the finished programs on standard output.
printf '1 0 7\n2 1 x\n' >"$work/bad"
expect 1 "^lagrange: line 2: expected y of point 1 of 2 in case 2, found 'x', which is not an integer$" \
    '"$tool" <"$work/bad"'
[ "$(cat "$work/out")" = "$(printf 'POP\nNUM 7\nEND')" ] || fail "finished program lost: $(cat "$work/out")"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "cli: all checks passed"
