#!/usr/bin/env bash
# docs/plot.sh, which draws the picture the README shows, run with the
# built programs: it must write a whole PNG of the curve through exactly
# the case's points, with the legend below the plot; refuse, with status 1
# and a message, any case it cannot draw as such a curve and any name it
# cannot write; print nothing on standard output; and never run a byte of
# its arguments as a command. Skipped (status 77) where gnuplot is not
# installed.
set -u
lagrange=$(realpath "$1")
run=$(realpath "$2")
source_dir=$(realpath "$3")
source "$source_dir/tests/support/cli_helpers.sh"

if ! command -v gnuplot >/dev/null; then
    echo "SKIP: gnuplot is not installed (gnuplot-nox on Debian), so docs/plot.sh cannot run"
    exit 77
fi

plot="$source_dir/docs/plot.sh"
png_check="$source_dir/tests/support/png_check.py"
export LAGRANGE="$lagrange" LAGRANGE_RUN="$run"

# plots STATUS STDERR-PATTERN ARGUMENT...: runs plot.sh with ARGUMENTs as
# they are, in $work/run, its standard input the file $input names, or
# /dev/null. An empty pattern means nothing may reach stderr;
# stdout must stay empty; and no command may have run: the injected ones
# below, wherever they run, touch $marker, which the shell, not the
# argument, turns into a full path.
mkdir "$work/run"
export marker="$work/marker"
plots() {
    local status=$1 pattern=$2
    shift 2
    (cd "$work/run" && "$plot" "$@") <"${input:-/dev/null}" >"$work/out" 2>"$work/err"
    local got=$? what="plot.sh $(printf '%q ' "$@")"
    [ "$got" -eq "$status" ] || fail "$what exited $got, not $status: $(cat "$work/err")"
    if [ -z "$pattern" ]; then
        [ ! -s "$work/err" ] || fail "$what wrote to stderr: $(cat "$work/err")"
    else
        grep -Eq -- "^plot\.sh: .*$pattern" "$work/err" || fail "$what: stderr lacks /$pattern/: $(cat "$work/err")"
    fi
    [ ! -s "$work/out" ] || fail "$what wrote $(wc -c <"$work/out") bytes to stdout"
    [ ! -e "$marker" ] || fail "$what ran a command of its arguments"
    rm -f "$marker"
}

# drawn WHERE PNG: fails unless PNG is an 800 by 500 picture that shows
# the curve (#1f77b4) and the points (#d62728), the legend's sample of the
# curve below the plot's frame, where no curve can cross it, and a title
# above the frame that keeps 8 pixels from either side.
drawn() {
    local problem
    problem=$(python3 "$png_check" "$2" 800 500 1f77b4 d62728 --below-frame 1f77b4 --title-within 8) ||
        fail "$1: $problem"
}

# Cases it draws: the README's, one whose legend would stand on the curve at
# the bottom left, one with its final 0, numbers written with a sign and
# leading zeros across lines, and narrow ranges far from 0.
while IFS='|' read -r name points_case; do
    plots 0 '' "$points_case" "$work/$name.png"
    drawn "$name" "$work/$name.png"
done <<'EOF'
readme|6  -3 -1  -2 2  -1 1  1 -1  2 1  3 -2
parabola|3 0 0 1 1 2 4
final_zero|2  0 0  1 1  0
zeros|+2 -0007 00 +8 -01
narrow|2 1000000 0 1000001 1
far_right|3 2147483645 5 2147483646 -3 2147483647 4
far_left|2 -2147483648 1 -2147483647 0
EOF
plots 0 '' $'2\n\t1 3\v\f2 5\r' "$work/spaces.png"
drawn "white space of every kind" "$work/spaces.png"

# The case from a file, named from anywhere, or from standard input as -.
cp "$source_dir/examples/line.txt" "$work/run/line.txt"
plots 0 '' "$source_dir/examples/line.txt" "$work/file.png"
drawn "examples/line.txt" "$work/file.png"
plots 0 '' line.txt "$work/relative.png"
drawn "line.txt from its folder" "$work/relative.png"
cp "$source_dir/examples/line.txt" "$work/run/the line 2.txt"
plots 0 '' 'the line 2.txt' "$work/spaced.png"
drawn "a file whose name has spaces" "$work/spaced.png"
printf '3\n0 0\n1 1\n2 4\n0\n' >"$work/stdin"
input="$work/stdin" plots 0 '' - "$work/stdin.png"
drawn "standard input" "$work/stdin.png"

# A file or standard input that holds no case it can draw, and names that
# hold none: one word that is no integer can only be a file's. What
# follows a case is cut short, as long quoted text is.
{ printf '2 0 0 1 1 0 '; seq 40; } >"$work/run/more.txt"
mkdir "$work/run/folder"
while IFS='|' read -r name pattern; do
    plots 1 "$pattern" "$name" "$work/refused.png"
    [ ! -e "$work/refused.png" ] || fail "'$name' was refused, yet drawn"
done <<EOF
$source_dir/examples/cases.txt|'1 4 -9 3 -1 2 0 -1 2 5 0' follows the case, where
more.txt|'1 2 3 4 5 6 7 8 9 10 11 12 13 14\.\.\.' follows the case's final 0
lin.txt|cannot read the case from 'lin.txt': No such file or directory$
examples/line|cannot read the case from 'examples/line': No such file
x|cannot read the case from 'x': No such file
folder|cannot read the case from 'folder': Is a directory$
EOF
input=/dev/null plots 1 'no case: CASE holds no number' - "$work/refused.png"
printf '2 0 0 0 1' >"$work/stdin"
input="$work/stdin" plots 1 'x = 0 is in the case twice' - "$work/refused.png"

# The title names the points while that takes at most 85 characters, and
# else how many there are and from where to where, so that it fits the
# picture however many points and digits there are. A gnuplot first on
# PATH records it, its last argument, on the way.
mkdir "$work/bin"
printf '#!/usr/bin/env bash\nprintf "%%s\\n" "${@: -1}" >%q\nexec %q "$@"\n' \
    "$work/title" "$(command -v gnuplot)" >"$work/bin/gnuplot"
chmod +x "$work/bin/gnuplot"
twenty_five=$(python3 -c 'import random
r = random.Random(25)
xs = r.sample(range(-2**31, 2**31), 25)
print(25, " ".join(f"{x} {r.randint(-2**31, 2**31 - 1)}" for x in xs))')
low=$(tr ' ' '\n' <<<"$twenty_five" | sed -n '2~2p' | sort -n | head -n 1)
high=$(tr ' ' '\n' <<<"$twenty_five" | sed -n '2~2p' | sort -n | tail -n 1)
while IFS='|' read -r points_case title; do
    PATH="$work/bin:$PATH" plots 0 '' "$points_case" "$work/titled.png"
    drawn "the title of '${points_case:0:40}'" "$work/titled.png"
    [ "$(cat "$work/title")" = "$title" ] ||
        fail "the title of '${points_case:0:40}' is '$(cat "$work/title")', not '$title'"
done <<EOF
6  -3 -1  -2 2  -1 1  1 -1  2 1  3 -2|The polynomial through the points (-3, -1) (-2, 2) (-1, 1) (1, -1) (2, 1) (3, -2)
3 -1000000000 10 -1000000001 5 -1000000002 9|The polynomial through the points (-1000000000, 10) (-1000000001, 5) (-1000000002, 9)
3 -1000000000 100 -1000000001 5 -1000000002 9|The polynomial through 3 points, from x = -1000000002 to x = -1000000000
$(python3 -c 'print(25, " ".join(f"{x} {x * x % 7}" for x in range(-12, 13)))')|The polynomial through 25 points, from x = -12 to x = 12
$twenty_five|The polynomial through 25 points, from x = $low to x = $high
EOF

# The X it asks lagrange-run for, recorded on the way: 201 of them, from a
# tenth of the span left of the lowest x to a tenth right of the highest,
# each exactly low + span * i / 200, however far from 0 and however wide.
cat >"$work/recording_run" <<EOF
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$work/arguments"
exec "$run" "\$@"
EOF
chmod +x "$work/recording_run"
while read -r low high; do
    LAGRANGE_RUN="$work/recording_run" plots 0 '' "2 $high 1 $low 0" "$work/xs.png"
    problem=$(python3 - "$low" "$high" "$work/arguments" <<'PY'
import sys
from fractions import Fraction
low, high = int(sys.argv[1]), int(sys.argv[2])
given = [a for a in open(sys.argv[3]).read().split() if not a.startswith("--")]
span = Fraction(high - low)
want = [low - span / 10 + span * 12 / 10 * i / 200 for i in range(201)]
if len(given) != len(want):
    print(f"{len(given)} X, not {len(want)}")
else:
    for i, (x, exact) in enumerate(zip(given, want)):
        if Fraction(x) != exact:
            print(f"X {i} is {x}, not {exact}")
            break
PY
    )
    [ -z "$problem" ] || fail "the X across $low to $high: $problem"
done <<'EOF'
0 1
-3 3
2147483646 2147483647
-2147483648 -2147483647
-2147483648 2147483647
EOF

# Cases it refuses, each with what is wrong with it.
while IFS='|' read -r points_case pattern; do
    plots 1 "$pattern" "$points_case" "$work/refused.png"
    [ ! -e "$work/refused.png" ] || fail "'$points_case' was refused, yet drawn"
done <<'EOF'
2 0 0 1 1 0 3 9|'3 9' follows the case's final 0
2 0 0 1 1 3 9|'3 9' follows the case, where only its final 0
2 0 0 1 1 5|'5' follows the case
|no case
  |no case
0 2 0 0 1 1|no case: a count of 0
1 0 5|count is 1: a curve needs at least 2 points
-1|count is -1
-2147483648|count is -2147483648
3 0 0 1 1|ends after 2 of its 3 points
2 0 0 0 1|x = 0 is in the case twice
3 5 1 -2 0 +005 7|x = 5 is in the case twice
2 0 0 1 x|'x' is not an integer
2 0 0 1 1.5|'1.5' is not an integer
2 0 0 1 2147483648|'2147483648' is not a 32-bit integer
2 0 0 -2147483649 1|'-2147483649' is not a 32-bit integer
2 0 0 1 99999999999999999999|'99999999999999999999' is not a 32-bit integer
2 0 0 1 --1|'--1' is not an integer
EOF
# The 180 points (1, 1) to (180, 1), whose program's values pass the
# largest double.
plots 1 'do not all fit in doubles' "$({ echo 180; seq 180 | sed 's/$/ 1/'; })" "$work/refused.png"

# Names it cannot write, and nothing in their place on standard output.
plots 1 "the PNG's name is empty" '3 0 0 1 1 2 4' ''
plots 1 "cannot write the picture to '$work/missing/x.png': No such file" '3 0 0 1 1 2 4' "$work/missing/x.png"
plots 1 "cannot write the picture to '$work': Is a directory" '3 0 0 1 1 2 4' "$work"
plots 1 "cannot write the picture to '/dev/full': No space left" '3 0 0 1 1 2 4' /dev/full

# The caller's own streams by name: the picture goes in full to the one named
# and nothing reaches the other; a stream that cannot take it is refused.
# cat_plot NAME: plot.sh's run with the PNG NAME, in $work/run.
cat_plot() { (cd "$work/run" && "$plot" '3 0 0 1 1 2 4' "$1"); }
while IFS='|' read -r name stream other; do
    cat_plot "$name" >"$work/out" 2>"$work/err" || fail "plot.sh to $name exited $?: $(cat "$work/err")"
    drawn "the picture to $name" "$work/$stream"
    [ ! -s "$work/$other" ] || fail "plot.sh to $name wrote to std$other too"
done <<'EOF'
/dev/stdout|out|err
/dev/fd/1|out|err
/dev/stderr|err|out
EOF
cat_plot /dev/stdout >/dev/full 2>"$work/err"
[ $? -eq 1 ] && grep -q "^plot\.sh: cannot write the picture to '/dev/stdout': No space left" "$work/err" ||
    fail "plot.sh to a full standard output was not refused: $(cat "$work/err")"
cat_plot /dev/stdout >&- 2>"$work/err"
[ $? -eq 1 ] && grep -q "^plot\.sh: cannot write the picture to '/dev/stdout'" "$work/err" ||
    fail "plot.sh to a closed standard output was not refused: $(cat "$work/err")"

# The command line: a case and a name, always.
plots 2 'usage: docs/plot.sh CASE PNG'
plots 2 'usage: docs/plot.sh CASE PNG' '3 0 0 1 1 2 4'
plots 2 'usage: docs/plot.sh CASE PNG' '3 0 0 1 1 2 4' a.png b.png
plots 2 'usage: docs/plot.sh CASE PNG' -

# Its arguments are data: gnuplot's backquotes, a quote and a line that
# would start a command, a backslash, all stay in the file's name, and a
# command after the case's 0 is refused as what it is, never run.
for name in 'a`touch $marker`.png' $'b"\nsystem "touch $marker"\nset output "c.png' \
    'd\"; system("touch $marker"); #.png' 'e\\n\x41.png' '$(touch $marker).png'; do
    plots 0 '' '3 0 0 1 1 2 4' "$name"
    if [ -f "$work/run/$name" ]; then
        drawn "the name $(printf '%q' "$name")" "$work/run/$name"
    else
        fail "no picture named $(printf '%q' "$name")"
    fi
done
plots 1 'count is 1' '1 0 5 0 1 7 ";print(system("touch $marker"));#' x.png
plots 1 'not an integer' '2 0 0 1 `touch $marker`' x.png
plots 1 "follows the case's final 0" '2 0 0 1 1 0 system("touch $marker")' x.png

# A program that fails leaves the script failing, not a picture of nothing.
LAGRANGE_RUN=false plots 1 'lagrange-run failed' '3 0 0 1 1 2 4' "$work/failed.png"
LAGRANGE=false plots 1 'lagrange failed' '3 0 0 1 1 2 4' "$work/failed.png"
[ ! -e "$work/failed.png" ] || fail "a failed program left a picture"

# The picture checked in is whole.
drawn "docs/curve.png" "$source_dir/docs/curve.png"

finish "plot"
