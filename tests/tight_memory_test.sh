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

# The lowest limit sits just above the band where the C++ runtime cannot
# set aside its memory for exceptions, which ends a run in terminate; that
# band moves up with the size of the programs (some 200 KiB more for
# lagrange-run's four new domains, 250 KiB more again, in clang's build,
# for its runs on several threads, and 250 KiB more for a long program's X
# split among them).
for limit in $(seq 5500 250 8750); do
    for _ in 1 2; do
        run_capped "$limit" "$work/programs" "$machine" 3 1/7
        check_run lagrange-run "$limit" $? "$machine_whole"
        run_capped "$limit" "$work/cases" "$lagrange"
        check_run lagrange "$limit" $? "$lagrange_whole"
    done
done

finish "tight memory"
