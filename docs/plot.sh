#!/usr/bin/env bash
# Draws the polynomial through the points of one case, and the points, into
# a PNG: lagrange writes the case's program, lagrange-run --table gives its
# value at 201 X from a step left of the first point to a step right of the
# last, in the float domain, and gnuplot draws the rows as a curve.
#
# usage: docs/plot.sh [CASE [PNG]]
#   CASE  one case as lagrange reads it, without the final 0: a count n,
#         then n pairs x y; by default the one docs/curve.png shows
#   PNG   where the picture goes; by default docs/curve.png: 800 by 500
#         pixels, the curve in #1f77b4 and the points in #d62728
#
# It runs lagrange and lagrange-run from PATH, or the programs that
# $LAGRANGE and $LAGRANGE_RUN name, and gnuplot (gnuplot-nox on Debian).
set -euo pipefail
export LC_ALL=C # decimal points, not commas, in the X values

here=$(dirname "$0")
points_case=${1:-'6  -3 -1  -2 2  -1 1  1 -1  2 1  3 -2'}
png=${2:-$here/curve.png}
lagrange=${LAGRANGE:-lagrange}
lagrange_run=${LAGRANGE_RUN:-lagrange-run}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The points, one "x y" row each.
read -r -a numbers <<<"$points_case"
for ((i = 1; i + 1 < ${#numbers[@]}; i += 2)); do
    echo "${numbers[i]} ${numbers[i + 1]}"
done >"$scratch/points"
[ -s "$scratch/points" ] || {
    echo "plot.sh: the case '$points_case' has no points" >&2
    exit 1
}

# X from a step left of the smallest x to a step right of the largest.
read -r -a xs < <(awk 'NR == 1 || $1 < low { low = $1 } NR == 1 || $1 > high { high = $1 }
    END { if (high == low) { low -= 1; high += 1 }
          step = (high - low) / 10; low -= step; high += step
          for (i = 0; i <= 200; ++i) printf "%.6g ", low + (high - low) * i / 200; print "" }' \
    "$scratch/points")

printf '%s 0\n' "$points_case" | "$lagrange" |
    "$lagrange_run" --domain=float --table "${xs[@]}" >"$scratch/curve"

gnuplot <<EOF
set terminal pngcairo size 800,500 font ",12"
set output "$png"
set grid
set key bottom left
set xlabel "X"
set title "The polynomial through the points $(paste -sd' ' "$scratch/points" | sed 's/\([^ ]*\) \([^ ]*\) */(\1, \2) /g')"
plot "$scratch/curve" using 1:2 with lines linewidth 2 linecolor rgb "#1f77b4" \
         title "its values, from lagrange-run --table", \
     "$scratch/points" using 1:2 with points pointtype 7 pointsize 1.5 linecolor rgb "#d62728" \
         title "the points"
EOF
