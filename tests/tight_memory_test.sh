#!/usr/bin/env bash
# Memory that runs out anywhere, the call stack included, ends both
# programs the same way: exit 1 and "out of memory", with every finished
# program or line whole on standard output; never a crash. lagrange-run
# names the line of each program that memory ran out in, and goes on with
# the next, unless even that cannot be reported. Each program
# runs under a range of address-space limits around the edge where it
# starts to fail, several times at each, as a crash may come only now and
# then. AddressSanitizer and valgrind need address space of their own, so
# under them there is nothing to test.
set -u
lagrange=$1 machine=$2
source "$(dirname "$0")/support/cli_helpers.sh"
if [ -n "${ASAN_OPTIONS+set}${LAGRANGE_WRAPPER:+set}" ]; then
    finish "tight memory (skipped under the sanitizers and valgrind)"
    exit 0
fi

# run_capped LIMIT INPUT PROGRAM ARG...: runs PROGRAM on INPUT under
# `ulimit -v LIMIT`, with its output in $work/out and $work/err; its status.
run_capped() {
    local limit=$1 input=$2
    shift 2
    (ulimit -v "$limit" && exec "$@" <"$input" >"$work/out" 2>"$work/err")
}

# check_run NAME LIMIT STATUS WHOLE: a run ends cleanly or with the one
# message, and its output passes the shell test WHOLE.
check_run() {
    local name=$1 limit=$2 status=$3 whole=$4
    case $status in
    127) grep -q 'error while loading shared libraries' "$work/err" ||
        fail "$name at $limit KiB: exit 127: $(head -c 300 "$work/err")"
        return ;; # the loader itself found no memory, before the program ran
    0) [ ! -s "$work/err" ] || fail "$name at $limit KiB: exit 0 with a message: $(cat "$work/err")" ;;
    1) [ -s "$work/err" ] && ! grep -qvx "$name: \(line [0-9]*: \)\?out of memory\(; the last program is cut short\)\?" "$work/err" ||
        fail "$name at $limit KiB: exit 1 with: $(head -c 300 "$work/err")" ;;
    *) fail "$name at $limit KiB: exit $status, not 0 or 1: $(head -c 300 "$work/err")" ;;
    esac
    eval "$whole" || fail "$name at $limit KiB: output not whole: $(tail -c 200 "$work/out" | od -c | tail -n 3)"
}

# Cases whose programs reach GMP: wide denominators for lagrange, and for
# lagrange-run values far past the machine words at X = 1/7.
python3 - >"$work/cases" <<'PY'
import random
r = random.Random(5)
for _ in range(150):
    n = r.randint(5, 30)
    xs = r.sample(range(-2**31, 2**31), n)
    print(n, " ".join(f"{x} {r.randint(-2**31, 2**31 - 1)}" for x in xs))
print(0)
PY
"$lagrange" <"$work/cases" >"$work/programs" || fail "lagrange could not write the programs"

# Every program lagrange writes ends with END and an empty line, unless the
# message says the last one is cut short.
lagrange_whole='grep -q "cut short" "$work/err" || [ ! -s "$work/out" ] || [ "$(tail -c 5 "$work/out")" = "$(printf "END\n\n")" ]'
# Every line lagrange-run writes has both its fields, and ends.
machine_whole='[ ! -s "$work/out" ] || { [ "$(tail -c 1 "$work/out" | od -An -c | tr -d " ")" = "\n" ] && ! grep -qvE "^[^ ]+ [^ ]+$" "$work/out"; }'

# lowest_limit PROGRAM ARG...: prints the lowest limit, in steps of 25 KiB
# up to 20000, at which PROGRAM ends cleanly (0 or 1) on empty input.
# Below it the loader fails, or the C++ runtime could not set aside its
# memory for exceptions as it started, which ends any run in terminate
# whatever it reads. That edge moves with the build and the system's
# libraries, so it is measured rather than written down.
lowest_limit() {
    local limit
    for limit in $(seq 2000 25 20000); do
        (ulimit -v "$limit" && exec "$@" </dev/null >/dev/null 2>&1)
        case $? in 0 | 1) echo "$limit" && return ;; esac
    done
}

# Each program runs from just above that edge to some 3 MiB past it,
# where both run whole.
machine_floor=$(lowest_limit "$machine" 3 1/7)
lagrange_floor=$(lowest_limit "$lagrange")
[ -n "$machine_floor" ] && [ -n "$lagrange_floor" ] || {
    fail "a program ends in neither 0 nor 1 on empty input under every limit"
    finish "tight memory"
    exit 1
}
for step in $(seq 50 250 3300); do
    for _ in 1 2; do
        run_capped $((machine_floor + step)) "$work/programs" "$machine" 3 1/7
        check_run lagrange-run $((machine_floor + step)) $? "$machine_whole"
        run_capped $((lagrange_floor + step)) "$work/cases" "$lagrange"
        check_run lagrange $((lagrange_floor + step)) $? "$lagrange_whole"
    done
done

# Threads under a limit: with each thread's stack 8 MiB, from where the
# writer's and a worker's stacks just fit to where four workers' fit, over
# a stream of many pieces. A thread that cannot begin, a worker whose piece
# cannot be set up, or one whose output cannot grow, leaves its work to
# fewer; the run ends as above, within a minute, and, when it ends cleanly,
# with the output of an unlimited run.
python3 - >"$work/small_cases" <<'PY'
import random
r = random.Random(7)
for _ in range(6000):
    xs = r.sample(range(-100, 101), 5)
    print(5, " ".join(f"{x} {r.randint(-10**6, 10**6)}" for x in xs))
print(0)
PY
"$lagrange" <"$work/small_cases" >"$work/many_pieces" || fail "lagrange could not write the programs"
"$machine" --jobs=1 3 1/7 <"$work/many_pieces" >"$work/unlimited" || fail "lagrange-run failed unlimited"
for limit in $(seq $((machine_floor + 2 * 8192)) 100 $((machine_floor + 6 * 8192))); do
    (ulimit -s 8192 && run_capped "$limit" "$work/many_pieces" timeout 60 "$machine" --jobs=4 3 1/7)
    status=$?
    check_run lagrange-run "$limit" $status "$machine_whole"
    [ "$status" -ne 0 ] || cmp -s "$work/out" "$work/unlimited" ||
        fail "lagrange-run --jobs=4 at $limit KiB: exit 0 with another output"
done

finish "tight memory"
