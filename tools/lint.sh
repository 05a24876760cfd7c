#!/usr/bin/env bash
# Checks the formatting of every C++ file, then runs clang-tidy over every
# C++ source in the repository: src/, tests/ and fuzz/ with the release
# preset's compile commands (its build has the fuzzers' replay programs),
# bench/ with the bench preset's. Each preset is configured here, which is
# quick, so that nothing needs to have been built first.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "lint: checking the format of every C++ file"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror

for preset in release bench; do
    cmake --preset "$preset" >/dev/null
done

# A source that no build compiles would be checked with guessed flags, or
# a new folder left out: either fails the lint.
release_sources=()
bench_sources=()
while IFS= read -r -d '' file; do
    case $file in
    bench/*) preset=bench bench_sources+=("$file") ;;
    *) preset=release release_sources+=("$file") ;;
    esac
    grep -qF "\"file\": \"$PWD/$file\"" "build/$preset/compile_commands.json" ||
        { echo "lint: $file is in no $preset build's compile commands" >&2; exit 1; }
done < <(git ls-files -z '*.cpp')

# clang-tidy runs on a few files at a time, as many at once as there are
# cores; each run prints its findings in one piece, less the count of the
# warnings it suppressed in system headers, so that runs never interleave.
tidy() {
    xargs -0 -n 4 -P "$(nproc)" bash -c '
        out=$(clang-tidy --quiet -p "$0" --extra-arg=-Wno-ignored-optimization-argument "$@" 2>&1)
        status=$?
        out=$(grep -v "^[0-9]* warnings\? generated\.$" <<<"$out")
        [ -z "$out" ] || printf "%s\n" "$out"
        exit $((status != 0))' "build/$1"
}

echo "lint: running clang-tidy over src, tests and fuzz (a few minutes)"
printf '%s\0' "${release_sources[@]}" | tidy release
echo "lint: running clang-tidy over bench"
printf '%s\0' "${bench_sources[@]}" | tidy bench
echo "lint: clean"
