#!/usr/bin/env bash
# docs/plot.sh, which draws the picture the README shows, run with the
# built programs: it must write a whole PNG of the curve and the points,
# and fail when a program it runs fails. Skipped (status 77) where gnuplot
# is not installed.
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

# drawn WHERE PNG: fails unless PNG is an 800 by 500 picture that shows
# the curve (#1f77b4) and the points (#d62728).
drawn() {
    local problem
    problem=$(python3 "$png_check" "$2" 800 500 1f77b4 d62728) || fail "$1: $problem"
}

expect 0 '' "'$plot' '' '$work/default.png'"
drawn "the default case" "$work/default.png"

expect 0 '' "'$plot' '3  -1 1  0 0  1 1' '$work/parabola.png'"
drawn "a case given" "$work/parabola.png"

# A program that fails leaves the script failing, not a picture of nothing.
expect 1 '' "LAGRANGE_RUN=false '$plot' '' '$work/failed.png'"
expect 1 'has no points' "'$plot' '0' '$work/none.png'"

# The picture checked in is whole.
drawn "docs/curve.png" "$source_dir/docs/curve.png"

finish "plot"
