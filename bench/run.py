#!/usr/bin/env python3
"""Builds lagrange in Release and measures it.

Reports, for 300,000 five-point cases written to /dev/null: cases and
megabytes per second, and the ratio against bench/reference.cpp (scanf and
printf, run alternately with lagrange, medians of several runs, after
checking that both write the same bytes); instructions per output byte
under callgrind on 30,000 cases; peak resident memory at 30,000 and
300,000 cases; the same speed for cases of many points; and, for single
cases of 2,000 and 4,000 points over the whole 32-bit range and of 3,000
consecutive x, the output rate and the time per output byte, with the
peak memory of the 4,000-point case. For lagrange-run, the machine:
instructions per program line on the programs of 30,000 cases in the
float, integer, rational, int64, int32, float32 and mod:2305843009213693951
domains at X = 7, the rational one at X = 1/3, and the cost of each X past
the first in the float and rational domains (X = 7 to 16), each on one
thread; the wall time of lagrange piped into lagrange-run, against
lagrange piped into cat; its peak memory on 30,000 and 300,000 cases'
programs, and its peak memory and time on the programs of single cases
of 250 to 2,000 points over the whole 32-bit range, against the machine
of commit bac313a, built from its sources, and against lagrange writing
them; its peak memory and time on a program that adds and takes away
1,600 fractions over one denominator without reading the sum, against the
same program made to read it after every step; and the 2,000-point
program's fingerprint: its value modulo 2^61 - 1 at one of its own x,
against lagrange writing it. Then it says of
each target whether it is met, and exits 1 if one is not. A target out of
reach is reported as such, and the figure held to a bound near its
measure, so that it cannot slip back.

With --ci it counts instructions: the five-point figure per output byte
and the start of a run, and each of lagrange-run's rows, all on the same
30,000 cases as the full run, so the figures are the full run's own.
Instruction counts hardly move with the machine's load, where times do;
it also runs the wide programs, whose targets are ratios of CPU times
taken side by side, with a margin to spare, and lagrange-run on the
programs of 300,000 cases on two threads against one, the best wall
times of runs taken in turn. With --points N it measures
lagrange-run on the wide program of N points alone (5,000 takes some
minutes).

    python3 bench/run.py [--rounds N]
    python3 bench/run.py --ci
    python3 bench/run.py --points 5000
"""

import argparse
import hashlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "bench"
OUT = ROOT / "bench" / "out"
TOOL = BUILD / "lagrange"
REFERENCE = BUILD / "bench" / "reference"
WORKLOAD = BUILD / "bench" / "workload"
WIDE_WORKLOAD = BUILD / "bench" / "wide_workload"
MACHINE = BUILD / "lagrange-run"


def build():
    for step in (["cmake", "--preset", "bench"], ["cmake", "--build", "--preset", "bench"]):
        subprocess.run(step, cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def workload(cases, points, seed=1):
    path = OUT / f"cases-{cases}x{points}-seed{seed}.txt"
    if not path.exists():
        with open(path, "wb") as out:
            subprocess.run([WORKLOAD, str(cases), str(points), str(seed)], stdout=out, check=True)
    return path


def wide_workload(kind, points, seed=1):
    path = OUT / f"wide-{kind}-{points}-seed{seed}.txt"
    if not path.exists():
        with open(path, "wb") as out:
            subprocess.run([WIDE_WORKLOAD, kind, str(points), str(seed)], stdout=out, check=True)
    return path


def digest_of_output(program, inputs):
    with open(inputs, "rb") as stdin:
        run = subprocess.run([program], stdin=stdin, stdout=subprocess.PIPE, check=True)
    return hashlib.sha256(run.stdout).hexdigest(), len(run.stdout)


def seconds(program, inputs):
    """CPU seconds (user and system) of one run: on a shared machine these
    move far less than wall-clock time, and the work is all CPU."""
    with open(inputs, "rb") as stdin, open(os.devnull, "wb") as null:
        child = subprocess.Popen([program], stdin=stdin, stdout=null)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"bench: {program} exited {child.returncode}")
        return usage.ru_utime + usage.ru_stime


def alternate(programs, inputs, rounds):
    """Median seconds of each program, run in turn so drift hits all alike."""
    times = {program: [] for program in programs}
    for _ in range(rounds):
        for program in programs:
            times[program].append(seconds(program, inputs))
    return {program: statistics.median(t) for program, t in times.items()}


def instructions(program, data, args=()):
    """Instructions callgrind counts for one run on the bytes `data`."""
    run = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program, *args],
        input=data, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(re.search(r"Collected : (\d+)", run.stderr.decode()).group(1))


def peak_kib(program, inputs):
    with open(inputs, "rb") as stdin:
        run = subprocess.run(["/usr/bin/time", "-f", "%M", program], stdin=stdin,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(run.stderr.strip().splitlines()[-1])


def tool_instructions(small):
    """lagrange under callgrind on the 30,000 five-point cases: instructions
    per output byte, and those that start and end a run."""
    _, small_bytes = digest_of_output(TOOL, small)
    count = instructions(TOOL, small.read_bytes())
    start = instructions(TOOL, b"0\n")
    per_byte = count / small_bytes
    print(f"callgrind: {count:,} instructions for 30,000 cases, "
          f"{per_byte:.2f} per output byte; of those, {start:,} start and end "
          f"the run, and the cases take {(count - start) / small_bytes:.2f} per byte")
    return per_byte, start


def machine_instructions(small, runs):
    """lagrange-run under callgrind on the programs lagrange writes for the
    five-point workload: instructions per program line for each (domain,
    X...) of `runs`."""
    data = stored_programs(small).read_bytes()
    lines = data.count(b"\n")
    per_line = {}
    for domain, xs in runs:
        # One thread, whose work these rows count; callgrind runs several
        # one at a time, and would count their handing over too.
        args = ["--jobs=1", f"--domain={domain}", *xs.split()]
        count = instructions(MACHINE, data, args)
        start = instructions(MACHINE, b"", args)
        per_line[domain, xs] = count / lines
        print(f"lagrange-run --domain={domain} {xs}: {count:,} instructions for {lines:,} "
              f"program lines, {count / lines:.1f} per line; {(count - start) / lines:.1f} "
              f"leaving out the {start:,} that start and end a run")
    return per_line


# The runs of lagrange-run that instruction targets hold, each X = 7 alone
# or with nine more.
ONE_X = "7"
TEN_X = "7 8 9 10 11 12 13 14 15 16"
# The modulus of the modular rows: the prime 2^61 - 1.
PRIME = "2305843009213693951"
MACHINE_RUNS = (("float", ONE_X), ("integer", ONE_X), ("rational", ONE_X), ("rational", "1/3"),
                ("float", TEN_X), ("rational", TEN_X), ("int64", ONE_X), ("int32", ONE_X),
                ("float32", ONE_X), (f"mod:{PRIME}", ONE_X))


def further_x(per_line, domain):
    """Instructions per line and X for each X past the first."""
    return (per_line[domain, TEN_X] - per_line[domain, ONE_X]) / 9


# Each row of lagrange-run's figures: its name, its target, and the bound
# the benchmark holds it to while the target is out of reach (the figure
# measured with a little margin), so that it cannot slip back.
MACHINE_ROWS = (
    ("lagrange-run --domain=float 7, per line", lambda f: f["float", ONE_X], 20, 34),
    ("lagrange-run --domain=integer 7, per line", lambda f: f["integer", ONE_X], 25, 41),
    ("lagrange-run 7 (rational), per line", lambda f: f["rational", ONE_X], 30, 55),
    ("lagrange-run 1/3 (rational), per line", lambda f: f["rational", "1/3"], 45, 70),
    ("each further X, float, per line and X", lambda f: further_x(f, "float"), 6, 10),
    ("each further X, rational, per line and X", lambda f: further_x(f, "rational"), 20, 30),
    # The domains of real machines, held to the float and integer rows'
    # bounds.
    ("lagrange-run --domain=int64 7, per line", lambda f: f["int64", ONE_X], 34, 34),
    ("lagrange-run --domain=int32 7, per line", lambda f: f["int32", ONE_X], 34, 34),
    ("lagrange-run --domain=float32 7, per line", lambda f: f["float32", ONE_X], 34, 34),
    (f"lagrange-run --domain=mod:{PRIME} 7, per line", lambda f: f[f"mod:{PRIME}", ONE_X], 41, 41),
)


def machine_table(per_line):
    """The rows with their targets, and the checks of their bounds."""
    print(f"{'':58} {'measured':>9} {'target':>7} {'held to':>8}")
    checks = []
    for name, figure, target, bound in MACHINE_ROWS:
        value = figure(per_line)
        state = "met" if value <= target else "not yet"
        print(f"{name:58} {value:9.1f} {target:7} {bound:8}  target {state}")
        if value <= target:
            checks.append((f"{name}: at most {target} instructions", True))
        else:
            checks.append((f"{name}: at most {bound} instructions while its target, "
                           f"{target}, is out of reach", value <= bound, "bound"))
    return checks


def instruction_targets(per_byte, start, per_line):
    return [
        ("at most 2.95 instructions per output byte", per_byte <= 2.95),
        ("at most 0.3 million instructions to start and end a run", start <= 300_000),
    ] + machine_table(per_line)


def pipeline_check(name, ratio, bound, target=1.2):
    if ratio <= target:
        return (f"{name} at most {target} times lagrange | cat", True)
    return (f"{name} at most {bound} times lagrange | cat while its target, "
            f"{target}, is out of reach", ratio <= bound, "bound")


def pipeline_ratios(large, rounds):
    """Wall time of lagrange piped into lagrange-run, rational and float, and
    into cat: the medians of alternating runs, and their ratios."""
    def wall(command):
        begin = time.monotonic()
        subprocess.run(command, shell=True, check=True)
        return time.monotonic() - begin

    commands = {
        "cat": f"'{TOOL}' <'{large}' | cat >/dev/null",
        "rational": f"'{TOOL}' <'{large}' | '{MACHINE}' 7 >/dev/null",
        "float": f"'{TOOL}' <'{large}' | '{MACHINE}' --domain=float 7 >/dev/null",
    }
    times = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            times[name].append(wall(command))
    median = {name: statistics.median(t) for name, t in times.items()}
    ratios = {name: median[name] / median["cat"] for name in ("rational", "float")}
    print(f"pipelines, 300,000 cases, wall time: lagrange | cat {median['cat']:.2f} s; "
          f"| lagrange-run 7 {median['rational']:.2f} s ({ratios['rational']:.2f} times); "
          f"| lagrange-run --domain=float 7 {median['float']:.2f} s ({ratios['float']:.2f} times)")
    return ratios


def machine_peak_target(small, large):
    """lagrange-run's peak memory at two stream lengths, each run fed by
    lagrange through a pipe."""
    def machine_peak(cases):
        run = subprocess.run(f"'{TOOL}' <'{cases}' | /usr/bin/time -f %M '{MACHINE}' 7 >/dev/null",
                             shell=True, stderr=subprocess.PIPE, text=True, check=True)
        return int(run.stderr.strip().splitlines()[-1])

    peaks = machine_peak(small), machine_peak(large)
    print(f"lagrange-run peak RSS: {peaks[0]:,} KiB at 30,000 programs, "
          f"{peaks[1]:,} KiB at 300,000 programs")
    return ("lagrange-run: peak memory flat in the stream's length",
            peaks[1] <= max(peaks[0] * 1.1, peaks[0] + 256))


def stored_programs(cases):
    """The programs lagrange writes for the five-point workload `cases`,
    stored in a file."""
    path = OUT / f"{cases.stem}.programs"
    if not path.exists():
        with open(cases, "rb") as stdin, open(path, "wb") as out:
            subprocess.run([TOOL], stdin=stdin, stdout=out, check=True)
    return path


def jobs_check(large, rounds=5):
    """lagrange-run 7 on 300,000 stored programs, on two threads against
    one: the ratio of the best wall times of runs taken in turn. Two
    threads cost a tenth more work than one (the pieces read ahead, copied
    to each thread and handed over), so on two cores the ratio stays below
    1.8 however well they share it: 1.60 to 1.75 measured here on 18
    December 2026. While the target is out of reach the ratio is held to a
    bound below that, with the tenth a wall time moves by."""
    programs = stored_programs(large)

    def wall(jobs):
        with open(programs, "rb") as stdin:
            begin = time.monotonic()
            subprocess.run([MACHINE, f"--jobs={jobs}", "7"], stdin=stdin,
                           stdout=subprocess.DEVNULL, check=True)
            return time.monotonic() - begin

    best = {1: float("inf"), 2: float("inf")}
    for _ in range(rounds):
        for jobs in best:
            best[jobs] = min(best[jobs], wall(jobs))
    ratio = best[1] / best[2]
    print(f"lagrange-run 7 on 300,000 stored programs: {best[1]:.2f} s on one thread, "
          f"{best[2]:.2f} s on two, {ratio:.2f} times the speed")
    target, bound = 1.8, 1.4
    name = "lagrange-run --jobs=2 on 300,000 stored programs at least {} times --jobs=1's speed"
    if ratio >= target:
        return (name.format(target), True)
    return (name.format(bound) + f" while its target, {target}, is out of reach", ratio >= bound,
            "bound")


def split_check(xs=("1", "2", "3", "4", "5", "6", "7", "8")):
    """lagrange-run on the 1,000-point program at eight X, on two threads,
    each running four X of it, against one: the ratio of wall times, the
    faster of two on two threads. Two threads do some tenth more work than
    one (caches and memory shared, each line decoded twice), and this
    virtual machine's two cores are shared with its host, so the ratio
    moves between 1.65 and 1.82 from run to run (18 December 2026); it is
    held to a bound below that while the target is missed."""
    program = wide_program(1_000)

    def wall(jobs):
        with open(program, "rb") as stdin:
            begin = time.monotonic()
            run = subprocess.run([MACHINE, f"--jobs={jobs}", *xs], stdin=stdin,
                                 stdout=subprocess.PIPE, check=True)
            return time.monotonic() - begin, hashlib.sha256(run.stdout).hexdigest()

    one, one_digest = wall(1)
    (first, digest), (second, _) = wall(2), wall(2)
    two = min(first, second)
    ratio = one / two
    print(f"lagrange-run at eight X on the 1,000-point program: {one:.1f} s on one thread, "
          f"{two:.1f} s on two, {ratio:.2f} times the speed, "
          f"{'with the same' if digest == one_digest else 'with ANOTHER'} output")
    target, bound = 1.8, 1.5
    name = ("lagrange-run --jobs=2 at eight X on the 1,000-point program at least {} times "
            "--jobs=1's speed, with its output")
    if ratio >= target:
        return (name.format(target), digest == one_digest)
    return (name.format(bound) + f" while its target, {target}, is missed",
            ratio >= bound and digest == one_digest, "bound")


def wide_case(points):
    """One case of `points` points over the whole 32-bit range, seeded so
    that each size has the same points."""
    path = OUT / f"wide-case-{points}.txt"
    if not path.exists():
        rng = random.Random(11)
        xs = rng.sample(range(-2**31, 2**31), points)
        pairs = " ".join(f"{x} {rng.randint(-2**31, 2**31 - 1)}" for x in xs)
        path.write_text(f"{points} {pairs} 0\n")
    return path


def wide_program(points):
    """The program lagrange writes for wide_case(points)."""
    path = OUT / f"wide-program-{points}.txt"
    if not path.exists():
        with open(wide_case(points), "rb") as stdin, open(path, "wb") as out:
            subprocess.run([TOOL], stdin=stdin, stdout=out, check=True)
    return path


# The machine the wide targets are measured against: the commit before its
# sums were gathered, built from its own sources beside this one.
BASE_COMMIT = "bac313a"
BASE_MACHINE = OUT / f"base-{BASE_COMMIT}" / "build" / "lagrange-run"


def build_base_machine():
    source = BASE_MACHINE.parent.parent
    if BASE_MACHINE.exists():
        return
    source.mkdir(parents=True, exist_ok=True)
    archive = subprocess.run(["git", "archive", BASE_COMMIT], cwd=ROOT, stdout=subprocess.PIPE,
                             check=True).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    for step in (["cmake", "-S", source, "-B", source / "build", "-G", "Ninja",
                  "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF"],
                 ["cmake", "--build", source / "build", "--target", "lagrange-run"]):
        subprocess.run(step, check=True, stdout=subprocess.DEVNULL)


def wide_run(program, inputs, args=()):
    """Peak KiB, CPU seconds and the output's digest of one run; GNU time,
    as a child's peak counts its parent's at the fork."""
    with open(inputs, "rb") as stdin:
        run = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", program, *args], stdin=stdin,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    peak, user, system = run.stderr.decode().strip().splitlines()[-1].split()
    return int(peak), float(user) + float(system), hashlib.sha256(run.stdout).hexdigest()


def machine_wide(points):
    """lagrange-run 7 on the program of `points` points, beside lagrange
    writing it: the machine's peak memory and CPU time, and the ratio of
    its time to lagrange's."""
    program = wide_program(points)
    _, writing, _ = wide_run(TOOL, wide_case(points))
    peak, seconds, digest = wide_run(MACHINE, program, ["7"])
    # GNU time counts hundredths of a second: the small cases' writing may
    # count none, and then has no ratio.
    ratio = seconds / writing if writing > 0 else float("inf")
    told = f"{ratio:.1f} times" if writing > 0 else "no ratio to"
    print(f"lagrange-run 7 on the {points:,}-point program: peak RSS {peak:,} KiB, "
          f"{seconds:.2f} s, {told} lagrange's {writing:.2f} s")
    return peak, seconds, ratio, digest


def fingerprint(points):
    """lagrange-run modulo 2^61 - 1 at the first x of the case of `points`
    points, where its program gives that point's y: the CPU time against
    lagrange's writing the program, and whether the value is y modulo P."""
    case = wide_case(points).read_text().split()
    x, y = case[1], int(case[2])
    _, writing, _ = wide_run(TOOL, wide_case(points))
    with open(wide_program(points), "rb") as stdin:
        run = subprocess.run(["/usr/bin/time", "-f", "%U %S", MACHINE, f"--domain=mod:{PRIME}", x],
                             stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             check=True)
    user, system = run.stderr.decode().strip().splitlines()[-1].split()
    seconds = float(user) + float(system)
    ratio = seconds / writing if writing > 0 else float("inf")
    right = int(run.stdout) == y % int(PRIME)
    print(f"lagrange-run --domain=mod:{PRIME} at its own x on the {points:,}-point program: "
          f"{seconds:.2f} s, {ratio:.2f} times lagrange's {writing:.2f} s, "
          f"{'giving' if right else 'NOT giving'} y modulo P")
    return ratio, right


def base_ratio_check(ratio, same_output, target=0.12, bound=0.16):
    """The 1,000-point program's CPU time against bac313a's. Both runs are
    almost all GMP's kernels, whose speeds against each other differ from
    one processor to the next: the machine measured 0.085 here on 17
    December 2026, and that day's last commit, cbb3fcb, built again, 0.134
    on the 18th. While the target is out of reach the ratio is held to a
    bound above that, with the tenth a single CPU time moves by."""
    name = (f"lagrange-run: the 1,000-point program, with its output, in at most {{}} of "
            f"{BASE_COMMIT}'s CPU time")
    if ratio <= target:
        return (name.format(target), same_output)
    return (name.format(bound) + f" while its target, {target}, is out of reach",
            ratio <= bound and same_output, "bound")


def machine_wide_targets():
    """lagrange-run at X = 7 on the programs of 250 to 2,000 points: peak
    memory, and CPU time against the machine before its sums were gathered
    and against lagrange writing the program."""
    build_base_machine()
    figures = {points: machine_wide(points) for points in (250, 500, 1_000, 2_000)}
    _, base_seconds, base_digest = wide_run(BASE_MACHINE, wide_program(1_000), ["7"])
    peak, seconds, _, digest = figures[1_000]
    # Run again right after the old machine, the faster of the two runs
    # taken: a single CPU time moves by a tenth with what else the machine
    # is doing.
    seconds = min(seconds, wide_run(MACHINE, wide_program(1_000), ["7"])[1])
    ratio, right = fingerprint(2_000)
    print(f"{BASE_COMMIT}'s lagrange-run 7 on the 1,000-point program: {base_seconds:.2f} s; "
          f"this one takes {seconds / base_seconds:.3f} of it, "
          f"{'with the same' if digest == base_digest else 'with ANOTHER'} output")
    # Before, 38 s for 1,000 points and some 400 times lagrange at 2,000.
    return [
        ("lagrange-run: at most 64 MiB for the 1,000-point program", peak <= 64 * 1024),
        base_ratio_check(seconds / base_seconds, digest == base_digest),
        ("lagrange-run: the 2,000-point program in at most 60 times lagrange's CPU time",
         figures[2_000][2] <= 60),
        ("lagrange-run: the 2,000-point program's fingerprint modulo 2^61 - 1, its y at its "
         "own x, in at most 3 times lagrange's CPU time", ratio <= 3 and right),
    ]


def alternation_program(settled):
    """X, then 1/3^65536 added and taken away in turn 1,600 times, the sum
    never read; or, `settled`, read by DUP and POP after every step."""
    path = OUT / f"alternation-{'settled' if settled else 'pending'}.txt"
    if not path.exists():
        term = "NUM 1\nNUM 3\nDIV\n" + "DUP\nMUL\n" * 16
        reading = "DUP\nPOP\n" if settled else ""
        steps = (term + ("ADD\n" if i % 2 == 0 else "SUB\n") + reading for i in range(1_600))
        path.write_text("".join(steps) + "END\n")
    return path


def machine_alternation_targets():
    """A pending sum's memory follows its value: the 1,600-term alternation
    in at most 16 MiB, and in at most twice the time of the same program
    settled after every step, both run here."""
    peak, seconds, digest = wide_run(MACHINE, alternation_program(False), ["5"])
    _, settled, settled_digest = wide_run(MACHINE, alternation_program(True), ["5"])
    print(f"lagrange-run 5 on 1,600 terms added and taken away: peak RSS {peak:,} KiB, "
          f"{seconds:.2f} s; settled after every step {settled:.2f} s, "
          f"{'with the same' if digest == settled_digest else 'with ANOTHER'} output")
    # Before, 196 MB and 9.2 s against 0.6 s settled. GNU time counts
    # hundredths of a second, so the settled run is taken as at least one.
    return [
        ("lagrange-run: at most 16 MiB for 1,600 terms added and taken away", peak <= 16 * 1024),
        ("lagrange-run: 1,600 terms added and taken away in at most twice the time of the "
         "program settled after every step, with its output",
         seconds <= 2 * max(settled, 0.01) and digest == settled_digest),
    ]


def report(targets):
    """Each check is a target, or the bound a row is held to while its
    target is out of reach; the run fails if any is missed."""
    for name, met, *kind in targets:
        print(f"{kind[0] if kind else 'target'} {'met' if met else 'MISSED'}: {name}")
    return 0 if all(met for _, met, *_ in targets) else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7, help="timed runs of each program")
    parser.add_argument("--ci", action="store_true",
                        help="check the instruction-count targets and the wide programs' alone")
    parser.add_argument("--points", type=int, metavar="N",
                        help="measure lagrange-run on the wide program of N points alone")
    args = parser.parse_args()
    for tool in ("cmake", "valgrind", "/usr/bin/time"):
        if not shutil.which(tool):
            sys.exit(f"bench: {tool} is missing (apt-get install cmake valgrind time)")

    build()
    OUT.mkdir(exist_ok=True)
    if args.points:
        machine_wide(args.points)
        return 0
    small = workload(30_000, 5)
    if args.ci:
        per_byte, start = tool_instructions(small)
        per_line = machine_instructions(small, MACHINE_RUNS)
        return report(instruction_targets(per_byte, start, per_line) + machine_wide_targets() +
                      machine_alternation_targets() +
                      [jobs_check(workload(300_000, 5)), split_check()])

    large = workload(300_000, 5)

    ours, out_bytes = digest_of_output(TOOL, large)
    theirs, _ = digest_of_output(REFERENCE, large)
    if ours != theirs:
        sys.exit("bench: lagrange and the reference disagree on the workload")
    print(f"workload: 300,000 cases of 5 points, {large.stat().st_size:,} bytes in, "
          f"{out_bytes:,} bytes out (identical to the reference)")

    median = alternate([TOOL, REFERENCE], large, args.rounds)
    ours_s, theirs_s = median[TOOL], median[REFERENCE]
    print(f"lagrange:  {ours_s * 1000:8.1f} ms  {300_000 / ours_s:12,.0f} cases/s  "
          f"{out_bytes / ours_s / 1e6:8.1f} MB/s out")
    print(f"reference: {theirs_s * 1000:8.1f} ms  {300_000 / theirs_s:12,.0f} cases/s  "
          f"{out_bytes / theirs_s / 1e6:8.1f} MB/s out")
    speed_up = theirs_s / ours_s
    print(f"speed-up:  {speed_up:.1f}x (CPU time, medians of {args.rounds} alternating runs)")

    per_byte, start = tool_instructions(small)

    peaks = peak_kib(TOOL, small), peak_kib(TOOL, large)
    print(f"peak RSS:  {peaks[0]:,} KiB at 30,000 cases, {peaks[1]:,} KiB at 300,000 cases")

    many = []
    for cases, points in ((20_000, 20), (1_000, 100), (100, 201)):
        path = workload(cases, points)
        _, size = digest_of_output(TOOL, path)
        best = alternate([TOOL], path, 3)[TOOL]
        many.append(instructions(TOOL, path.read_bytes()) / size)
        print(f"{cases:,} cases of {points} points: {size / best / 1e6:8.1f} MB/s out, "
              f"{many[-1]:.2f} instructions per output byte")

    # One case each of denominators far past 64 bits: output rate and CPU
    # nanoseconds per output byte, which a cost in step with the output
    # keeps nearly flat as the points double.
    wide = {}
    for kind, points in (("full", 2_000), ("full", 4_000), ("consecutive", 3_000)):
        path = wide_workload(kind, points)
        _, size = digest_of_output(TOOL, path)
        best = alternate([TOOL], path, 3)[TOOL]
        wide[kind, points] = (size / best, best / size * 1e9)
        print(f"{points:,} points, {'whole 32-bit range' if kind == 'full' else 'consecutive x'}: "
              f"{size / 1e6:,.0f} MB out in {best:.2f} s, {size / best / 1e6:8.1f} MB/s, "
              f"{wide[kind, points][1]:.2f} ns per byte")
    wide_peak = peak_kib(TOOL, wide_workload("full", 4_000))
    five_rate = out_bytes / ours_s
    print(f"wide cases: 2,000 points at 1/{five_rate / wide['full', 2_000][0]:.1f} of the five-point "
          f"rate; 4,000 points at {wide['full', 4_000][1] / wide['full', 2_000][1]:.2f} times "
          f"the 2,000-point cost per byte; peak RSS {wide_peak:,} KiB at 4,000 points")

    per_line = machine_instructions(small, MACHINE_RUNS)
    pipes = pipeline_ratios(large, args.rounds)
    # Flat memory: the longer stream may not take more than a little over
    # the shorter one, the noise of a process's own start-up aside.
    targets = instruction_targets(per_byte, start, per_line) + [
        ("at least 15 times the reference's speed", speed_up >= 15),
        ("peak memory flat in the stream's length", peaks[1] <= max(peaks[0] * 1.1,
                                                                    peaks[0] + 256)),
        ("peak memory under 8 MiB", max(peaks) < 8 * 1024),
        ("many points within twice the five-point cost per byte",
         max(many) <= 2 * per_byte),
        ("2,000 points over the whole range at 1/40 of the five-point rate or better",
         wide["full", 2_000][0] * 40 >= five_rate),
        ("4,000 such points within 1.7 times their cost per byte",
         wide["full", 4_000][1] <= 1.7 * wide["full", 2_000][1]),
        ("peak memory for 4,000 such points at most 16 MiB", wide_peak <= 16 * 1024),
        machine_peak_target(small, large),
        # The target is 1.2 for each. On two cores it lies below the floor:
        # the two programs' CPU time shared perfectly by both cores is 1.49
        # and 1.07 times lagrange | cat's wall time (docs/performance.md).
        # While it is out of reach, each is held to its ratio as measured
        # (1.76 and 1.31, medians of nine alternating runs), with the margin
        # wall times need.
        pipeline_check("lagrange | lagrange-run 7", pipes["rational"], 2.0),
        pipeline_check("lagrange | lagrange-run --domain=float 7", pipes["float"], 1.6),
    ] + machine_wide_targets() + machine_alternation_targets()
    return report(targets)


if __name__ == "__main__":
    sys.exit(main())
