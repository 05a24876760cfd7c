#!/usr/bin/env bash
# lagrange-run built, through real file descriptors: exit statuses,
# unreadable input, a line handed on while the input is still open, memory
# that stays flat and memory that runs out. What it shares with lagrange on
# the command line is in cli_shared_test.sh.
set -u
export tool=$1 lagrange=$2
source "$(dirname "$0")/../support/cli_helpers.sh"

# The machine, run through $LAGRANGE_WRAPPER (memcheck) when the suite asks.
machine() {
    ${LAGRANGE_WRAPPER:-} "$tool" "$@"
}
export -f machine

printf '2 1 3 2 5 0' | "$lagrange" >"$work/line"
expect 0 '' 'machine 4 <"$work/line"'
[ "$(cat "$work/out")" = 9 ] || fail "the README's pipeline gave $(cat "$work/out")"

expect 1 '^lagrange-run: read error: Is a directory$' 'machine 4 <"$work"'
expect 1 '^lagrange-run: line 1: unknown instruction' 'printf "HALT\nEND\n\n" | machine 4'
[ "$(cat "$work/out")" = error ] || fail "a faulty program's line: $(cat "$work/out")"

expect 2 '^lagrange-run: no X given$' 'machine </dev/null'
expect 2 "^lagrange-run: X '1/0' has a zero denominator$" 'machine 1/0 </dev/null'
[ ! -s "$work/out" ] || fail "a bad command line wrote to standard output"

# --progress changes nothing on standard output nor in the status, read
# from a file or a pipe, in every layout, and standard error, each drawing
# of the line taken as a terminal takes a carriage return, holds the
# messages of the run without it; without it, standard error holds no
# carriage return.
{ for k in $(seq 1 3000); do printf 'POP\nNUM %d\nEND\n\n' "$k"; done
  cat "$(dirname "$0")/fixtures/faults.in"; } >"$work/stream"
for layout in --domain=rational --table --trace; do
    for feed in 'machine "$@" <"$work/stream"' 'cat "$work/stream" | machine "$@"'; do
        bash -c "$feed" - "$layout" 0 1/2 >"$work/plain.out" 2>"$work/plain.err"
        plain=$?
        bash -c "$feed" - --progress "$layout" 0 1/2 >"$work/shown.out" 2>"$work/shown.err"
        shown=$?
        [ "$shown" -eq "$plain" ] || fail "--progress $layout ($feed) exited $shown, not $plain"
        cmp -s "$work/plain.out" "$work/shown.out" || fail "--progress $layout ($feed) changed standard output"
        ! grep -q $'\r' "$work/plain.err" || fail "$layout without --progress wrote a carriage return"
        sed 's/.*\r//' "$work/shown.err" | cmp -s - "$work/plain.err" ||
            fail "--progress $layout ($feed) left on standard error: $(od -c "$work/shown.err" | head -5)"
    done
done


# --jobs: on two and three threads, reading a file and a pipe, standard
# output, standard error and the status are one thread's, on a stream of
# many pieces with faulty programs among them and a long program, whose X
# are shared out among the threads, in every layout.
awk 'BEGIN { srand(3); for (c = 0; c < 4000; c++) { printf "5"; for (p = 0; p < 5; p++)
     printf " %d %d", c * 10 + p, int(rand() * 2000000) - 1000000; print "" } print 0 }' |
    "$lagrange" >"$work/cases.programs" || fail "lagrange could not write the programs"
awk 'BEGIN { srand(4); printf "150"; for (p = 0; p < 150; p++)
     printf " %d %d", p * 7 - 500, int(rand() * 2000000) - 1000000; print ""; print 0 }' |
    "$lagrange" >"$work/long.programs" || fail "lagrange could not write the long program"
# jobs_input FILE...: the stream, with FILE... in it.
jobs_input() {
    head -n 30000 "$work/cases.programs"
    cat "$@" "$(dirname "$0")/fixtures/faults.in"
    printf '\n'
    tail -n +30001 "$work/cases.programs"
    printf 'NUM 0\nDIV\nEND\n'
}
jobs_input "$work/long.programs" >"$work/jobs.in"
jobs_input >"$work/traced.in" # a trace of the long program would take gigabytes
for options in '0 1/2' '--table 0 3' '--trace 5' '--domain=int64 0 -3' '--domain=mod:7 0 3'; do
    export input=$work/jobs.in
    [[ $options != --trace* ]] || input=$work/traced.in
    machine --jobs=1 $options <"$input" >"$work/one.out" 2>"$work/one.err"
    one=$?
    [ -s "$work/one.err" ] || fail "--jobs=1 $options reported no fault"
    for jobs in 2 3; do
        for feed in 'machine "$@" <"$input"' 'cat "$input" | machine "$@"'; do
            bash -c "$feed" - --jobs=$jobs $options >"$work/many.out" 2>"$work/many.err"
            status=$?
            [ "$status" -eq "$one" ] || fail "--jobs=$jobs $options ($feed) exited $status, not $one"
            cmp -s "$work/one.out" "$work/many.out" || fail "--jobs=$jobs $options ($feed): another output"
            cmp -s "$work/one.err" "$work/many.err" || fail "--jobs=$jobs $options ($feed): other messages"
        done
    done
done

# A program's line goes out while the input is still open: the machine
# hands it on before it waits for more, on one thread and on several.
mkfifo "$work/fifo"
for jobs in 1 2; do
    machine --jobs=$jobs 0 <"$work/fifo" >"$work/streamed" &
    running=$!
    exec 4>"$work/fifo"
    printf 'POP\nNUM 7\nEND\n\n' >&4
    for _ in $(seq 1 100); do
        [ -s "$work/streamed" ] && break
        sleep 0.1
    done
    [ "$(cat "$work/streamed")" = 7 ] ||
        fail "--jobs=$jobs: no line within 10 s while the input stayed open: '$(cat "$work/streamed")'"
    exec 4>&-
    wait "$running" || fail "the streaming run on --jobs=$jobs exited $?"
done

# Memory stays flat however long the stream: 100,000 programs of a deep
# stack take no more memory than 10,000, on one thread and on two, whose
# pieces in flight reach their most well before. Peak sizes of the same
# run vary by some 300 KiB on one thread, and on two by as much again as
# the pieces are read and written when they are: the least of two runs is
# taken. A leak of 11 bytes a program would pass the 1 MiB allowed.
if [ -z "${ASAN_OPTIONS+set}${LAGRANGE_WRAPPER:+set}" ]; then
    # The substitution drops the empty line after END, so each copy puts
    # it back: every program must run cleanly for its memory to count.
    deep=$(for _ in $(seq 1 40); do echo DUP; done; for _ in $(seq 1 40); do echo ADD; done; echo END)
    for _ in $(seq 1 10000); do printf '%s\n\n' "$deep"; done >"$work/few"
    for _ in $(seq 1 10); do cat "$work/few"; done >"$work/many"
    # The least peak of two runs of ARG... on FILE, in KiB, as the kernel
    # counts it: python3 is in the quick start's packages, GNU time is not.
    peak() {
        python3 -c 'import os, subprocess, sys
peaks = []
for _ in range(2):
    with open(sys.argv[1], "rb") as stdin:
        child = subprocess.Popen(sys.argv[2:], stdin=stdin, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(1)
    peaks.append(usage.ru_maxrss)
print(min(peaks))' "$@"
    }
    for jobs in 1 2; do
        few=$(peak "$work/few" "$tool" --jobs=$jobs 3) || fail "the run of 10,000 programs failed"
        many=$(peak "$work/many" "$tool" --jobs=$jobs 3) || fail "the run of 100,000 programs failed"
        [[ $few =~ ^[0-9]+$ && $many =~ ^[0-9]+$ ]] || fail "no peak memory measured: '$few', '$many'"
        [ "$many" -le $((few + 1024)) ] ||
            fail "--jobs=$jobs: peak memory grew from $few KiB to $many KiB"
    done
fi

# Memory that runs out inside GMP's arithmetic is reported as the tool's
# own fault, after the values of the programs finished before it: 2
# squared 32 times needs half a gigabyte. The sanitizers and valgrind need
# address space of their own, so they skip this.
if [ -z "${ASAN_OPTIONS+set}${LAGRANGE_WRAPPER:+set}" ]; then
    # It costs that program alone: the good ones before and after it get
    # their values.
    { printf 'POP\nNUM 5\nEND\n\nPOP\nNUM 2\n'; for _ in $(seq 1 32); do printf 'DUP\nMUL\n'; done; printf 'END\n\nPOP\nNUM 7\nEND\n\n'; } >"$work/vast"
    expect 1 '^lagrange-run: line ([5-9]|[1-6][0-9]|7[01]): out of memory$' 'ulimit -v 200000 && machine 1 <"$work/vast"'
    [ "$(cat "$work/out")" = "$(printf '5\nerror\n7')" ] || fail "a program after the one memory ran out in is lost: '$(cat "$work/out")'"

    # A NUM line of ten million digits, valid or with junk after them, that
    # there is no memory to hold costs its own program: the good program
    # after it gets its value.
    many_digits() { # many_digits AFTER: a NUM line of 10^7 digits, then AFTER
        printf 'POP\nNUM 1'
        head -c 10000000 /dev/zero | tr '\0' 7
        printf "$1"
    }
    { many_digits 'x\nEND\n\n'; printf 'POP\nNUM 3\nEND\n\n'; } >"$work/junk_digits"
    expect 1 "^lagrange-run: line 2: (out of memory|malformed number in 'NUM 1777.*)$" 'ulimit -v 24000 && machine 1 <"$work/junk_digits"'
    [ "$(cat "$work/out")" = "$(printf 'error\n3')" ] || fail "after junk past many digits: '$(cat "$work/out")'"
    { many_digits '\nEND\n\n'; printf 'POP\nNUM 3\nEND\n\n'; } >"$work/held_digits"
    expect 1 '^lagrange-run: line 2: out of memory$' 'ulimit -v 24000 && machine 1 <"$work/held_digits"'
    [ "$(cat "$work/out")" = "$(printf 'error\n3')" ] || fail "after digits with no memory to hold them: '$(cat "$work/out")'"
    # A trace under the same pressure keeps its lines whole, shows the
    # memory's fault at every X, and the next program's trace follows.
    expect 1 '^lagrange-run: line 2: out of memory$' 'ulimit -v 24000 && machine --trace 1 2 <"$work/held_digits"'
    printf 'X = 1\n1 POP |\n2 error: out of memory\nX = 2\n1 POP |\n2 error: out of memory\nerror error\n\nX = 1\n5 POP |\n6 NUM 3 | 3\n7 END | 3\nX = 2\n5 POP |\n6 NUM 3 | 3\n7 END | 3\n3 3\n' >"$work/expected_trace"
    cmp -s "$work/out" "$work/expected_trace" || fail "a trace under memory pressure: $(head -c 300 "$work/out")"
    # Ten million digits the reader can hold but a trace cannot keep cost
    # their own program: the traces of the programs after it, and their
    # values, follow as usual.
    { printf 'DUP\nMUL\nEND\n\nNUM 1'; head -c 10000000 /dev/zero | tr '\0' 0
      printf '\nADD\nEND\n\nNUM 7\nADD\nEND\n\nDUP\nMUL\nEND\n'; } >"$work/kept_digits"
    expect 1 '^lagrange-run: line 5: out of memory$' 'ulimit -v 40000 && machine --trace 5 -1/2 <"$work/kept_digits"'
    values=$(grep -v -e '^X = ' -e ' |' -e ' error: ' -e '^$' "$work/out")
    [ "$values" = "$(printf '25 1/4\nerror error\n12 13/2\n25 1/4')" ] ||
        fail "a traced program too long to keep took those after it: '$values'"

    # A line of 100 MB of junk, in a program and in a skipped one, costs
    # no more than a short one: in 50 MB each damaged program still gets
    # its line and the good one after it its value.
    junk_in() { # junk_in BEFORE AFTER: the junk line between two pieces
        printf "$1"
        head -c 100000000 /dev/zero | tr '\0' x
        printf "$2"
    }
    export -f junk_in
    expect 1 "^lagrange-run: line 2: unknown instruction 'x{32}\\.\\.\\.'$" \
        'ulimit -v 50000 && junk_in "NUM 1\n" "\nEND\n\nNUM 2\nMUL\nEND\n\n" | machine 3'
    [ "$(cat "$work/out")" = "$(printf 'error\n6')" ] || fail "a 100 MB line in a program: '$(cat "$work/out")'"
    expect 1 "^lagrange-run: line 1: stack underflow: ADD" \
        'ulimit -v 50000 && junk_in "ADD\n" "\nEND\n\nNUM 2\nMUL\nEND\n\n" | machine 3'
    [ "$(cat "$work/out")" = "$(printf 'error\n6')" ] || fail "a 100 MB line in a skipped program: '$(cat "$work/out")'"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "a 100 MB line in a skipped program: $(cat "$work/err")"
fi

# The program of 250 points over the whole 32-bit range, whose values run
# to hundreds of thousands of digits, runs in a call stack of 1 MiB, GMP's
# scratch included, and gives the value it gives with no limit.
if [ -z "${ASAN_OPTIONS+set}${LAGRANGE_WRAPPER:+set}" ]; then
    python3 -c '
import random
r = random.Random(11)
xs = r.sample(range(-2**31, 2**31), 250)
print(250, " ".join(f"{x} {r.randint(-2**31, 2**31 - 1)}" for x in xs), 0)' | "$lagrange" >"$work/wide"
    "$tool" 7 <"$work/wide" >"$work/wide.value" || fail "the 250-point program exited $?"
    expect 0 '' 'ulimit -s 1024 && machine 7 <"$work/wide"'
    [ "$(wc -c <"$work/out")" -gt 100000 ] && cmp -s "$work/out" "$work/wide.value" ||
        fail "the 250-point program under ulimit -s 1024 gave another value"
fi

finish "lagrange-run cli"
