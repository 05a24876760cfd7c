#!/usr/bin/env bash
# Draws the polynomial through the points of one case, and the points, into
# a PNG: lagrange writes the case's program, lagrange-run --table gives its
# value at 201 X from a tenth of the points' span left of the first point
# to as far right of the last, in the float domain, and gnuplot draws the
# rows as a curve.
#
# usage: docs/plot.sh CASE PNG
#   CASE  one case as lagrange reads it: a count n of at least 2, then n
#         pairs x y with no x twice, each a 32-bit integer, then at most a
#         final 0; given as the argument itself, or as the name of a file
#         that holds it, or as - for standard input. An argument that names
#         a file is that file; one word that is no integer names one
#   PNG   the file the picture goes to: 800 by 500 pixels, the curve in
#         #1f77b4 and the points in #d62728, the legend below the plot, and
#         a title that names the points, or, when they would not fit on
#         its line, how many there are and where they lie
#
# Both arguments are data: the case is checked number by number and passed
# on in files, and gnuplot never sees the PNG's name, which only the shell
# opens, at the end. Anything that cannot be drawn as a curve through its
# points, and any name that cannot be written, is refused with a message
# and status 1; nothing goes to standard output but the picture, when PNG
# is /dev/stdout. It runs lagrange and lagrange-run from PATH, or the
# programs that $LAGRANGE and $LAGRANGE_RUN name, and gnuplot (gnuplot-nox
# on Debian).
set -uo pipefail
export LC_ALL=C # decimal points, not commas
# The caller's standard output is kept aside for a PNG named /dev/stdout
# (none when it is closed); whatever a program here prints is a message.
{ exec {caller_out}>&1; } 2>/dev/null || caller_out=-
exec >&2

refuse() {
    echo "plot.sh: $*"
    exit 1
}

[ $# -eq 2 ] || {
    echo "plot.sh: usage: docs/plot.sh CASE PNG"
    exit 2
}
png=$2
lagrange=${LAGRANGE:-lagrange}
lagrange_run=${LAGRANGE_RUN:-lagrange-run}
[ -n "$png" ] || refuse "the PNG's name is empty"

scratch=$(mktemp -d) || refuse "no scratch folder"
trap 'rm -rf "$scratch"' EXIT

# shown TEXT: TEXT for a message, cut after 32 bytes as the programs cut
# what they quote.
shown() {
    if ((${#1} > 32)); then printf '%s...' "${1:0:32}"; else printf '%s' "$1"; fi
}

# The case: from standard input for -, from the file CASE names, or CASE
# itself. One word that is no integer can only be a file's name.
if [ "$1" = - ] || [ -e "$1" ] || [[ ! $1 =~ [[:space:]] && ! $1 =~ ^[+-]?[0-9]+$ && -n $1 ]]; then
    from=$1 what="'$(shown "$1")'"
    if [ "$from" = - ]; then
        from=/dev/stdin what="standard input"
    fi
    if ! cat -- "$from" >"$scratch/given" 2>"$scratch/caught"; then
        error=$(<"$scratch/caught")
        refuse "cannot read the case from $what: ${error##*: }"
    fi
    case_text=$(<"$scratch/given")
else
    case_text=$1
fi

# int32 TOKEN: sets value to TOKEN's value when it is a 32-bit integer as
# lagrange reads one (a sign, then digits, leading zeros allowed), or
# refuses it.
int32() {
    [[ $1 =~ ^[+-]?[0-9]+$ ]] || refuse "'$(shown "$1")' is not an integer"
    [[ $1 =~ ^([+-]?)0*([0-9]*)$ ]]
    local sign=${BASH_REMATCH[1]} digits=${BASH_REMATCH[2]:-0}
    ((${#digits} <= 10)) && value=$((${sign}10#$digits)) &&
        ((value >= -2147483648 && value <= 2147483647)) ||
        refuse "'$(shown "$1")' is not a 32-bit integer"
}

# The case's numbers, split at white space as lagrange splits them.
mapfile -t tokens < <(printf '%s' "$case_text" | tr ' \t\n\v\f\r' '\n' | grep -v '^$')
((${#tokens[@]} > 0)) || refuse "there is no case: CASE holds no number"
int32 "${tokens[0]}"
count=$value
((count != 0)) || refuse "there is no case: a count of 0 ends the input"
((count >= 2)) || refuse "the case's count is $count: a curve needs at least 2 points"
((${#tokens[@]} >= 1 + 2 * count)) ||
    refuse "the case ends after $(((${#tokens[@]} - 1) / 2)) of its $count points"

# The points, checked: no x twice, as a curve through them needs.
declare -A seen=()
xs=() ys=()
for ((i = 1; i < 1 + 2 * count; i += 2)); do
    int32 "${tokens[i]}"
    x=$value
    int32 "${tokens[i + 1]}"
    [ -z "${seen[$x]:-}" ] || refuse "x = $x is in the case twice, so no polynomial passes through its points"
    seen[$x]=1
    xs+=("$x")
    ys+=("$value")
done

# After the case, only its final 0, which lagrange reads as the end.
rest=("${tokens[@]:1+2*count}")
if ((${#rest[@]} > 0)); then
    int32 "${rest[0]}"
    ((value == 0)) || refuse "'$(shown "${rest[*]}")' follows the case, where only its final 0 may stand"
    ((${#rest[@]} == 1)) || refuse "'$(shown "${rest[*]:1}")' follows the case's final 0, and lagrange never reads it"
fi

low=${xs[0]} high=${xs[0]}
for ((i = 0; i < count; ++i)); do
    ((xs[i] < low)) && low=${xs[i]}
    ((xs[i] > high)) && high=${xs[i]}
    echo "${xs[i]} ${ys[i]}"
done >"$scratch/points"

# The X: low + span * (3i - 50) / 500 for i from 0 to 200, which runs from
# a tenth of the span left of low to a tenth right of high. Each is an
# integer over 500, so twice that integer over 1000 is its exact decimal;
# 64-bit integers hold it for any 32-bit x.
span=$((high - low))
table_xs=()
for ((i = 0; i <= 200; ++i)); do
    thousandths=$((2 * (500 * low + span * (3 * i - 50))))
    sign=
    ((thousandths < 0)) && sign=- thousandths=$((-thousandths))
    table_xs+=("$(printf '%s%d.%03d' "$sign" $((thousandths / 1000)) $((thousandths % 1000)))")
done

for ((i = 0; i < count; ++i)); do
    printf ' %s %s' "${xs[i]}" "${ys[i]}"
done | { printf '%s' "$count"; cat; echo ' 0'; } >"$scratch/case"

"$lagrange" "$scratch/case" >"$scratch/program" || refuse "lagrange failed on the case"
"$lagrange_run" --domain=float --table "${table_xs[@]}" <"$scratch/program" >"$scratch/curve" ||
    refuse "lagrange-run failed on the case's program"
awk 'NF != 2 || $2 !~ /^-?[0-9]+(\.[0-9]+)?(e[-+][0-9]+)?$/ { bad = 1 } END { exit bad || NR != 201 }' \
    "$scratch/curve" ||
    refuse "the case's values do not all fit in doubles (lagrange-run --domain=float gave inf, nan or error), so there is no curve to draw"

# The title names the points while they fit on its line: 85 characters,
# digits the widest of them at some 8.6 pixels each, take at most 731 of
# the picture's 800. Past that it says how many points there are and where
# they lie. It reaches gnuplot as a string, ARGV[1], and stands centred on
# the picture, not over the plot, which the labels of Y push right.
title="The polynomial through the points"
for ((i = 0; i < count; ++i)); do
    title+=" (${xs[i]}, ${ys[i]})"
done
((${#title} <= 85)) || title="The polynomial through $count points, from x = $low to x = $high"

cat >"$scratch/plot.gp" <<'EOF'
set terminal pngcairo size 800,500 font ",12"
set output "plot.png"
set grid
set key below
set xlabel "X"
set format x "%.12g" # every digit of an X far from 0, not 2.14748x10^9
set title " " # the title's room above the plot
set label 1 ARGV[1] at screen 0.5, screen 0.944 center noenhanced
plot "curve" using 1:2 with lines linewidth 2 linecolor rgb "#1f77b4" \
         title "its values, from lagrange-run --table", \
     "points" using 1:2 with points pointtype 7 pointsize 1.5 linecolor rgb "#d62728" \
         title "the points"
EOF
(cd "$scratch" && gnuplot -c plot.gp "$title") && [ -s "$scratch/plot.png" ] ||
    refuse "gnuplot did not draw the picture"

# Only now is the PNG's name used, by the shell, as a file to write, with
# the caller's standard output in place, so that /dev/stdout names it. The
# shell's message on a failure is caught in a file, which /dev/stderr names
# meanwhile: what a write that succeeded left there is the picture, for the
# caller's standard error.
if ! { cat "$scratch/plot.png" >"$png"; } 1>&"$caller_out" 2>"$scratch/caught"; then
    error=$(<"$scratch/caught")
    refuse "cannot write the picture to '$png': ${error##*: }"
fi
cat "$scratch/caught" || refuse "cannot write the picture to '$png'"
