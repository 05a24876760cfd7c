#!/usr/bin/env bash
# Checks the formatting of every C++ file and runs clang-tidy over them,
# using the compile commands of configured builds: the release preset, and
# the fuzz and bench presets where they have been configured.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "lint: checking the format of every C++ file"
git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror

# clang-tidy counts the warnings it suppressed in system headers; only
# what it reports about this code is worth showing.
tidy() {
    clang-tidy --quiet --extra-arg=-Wno-ignored-optimization-argument "$@" 2>&1 | { grep -v '^[0-9]* warnings\? generated\.$' || true; }
}

[ -f build/release/compile_commands.json ] || cmake --preset release >/dev/null
echo "lint: running clang-tidy over src and tests (this takes a few minutes)"
tidy -p build/release src/common/*.cpp src/lagrange/*.cpp src/run/*.cpp \
    tests/support/*.cpp tests/lagrange/*.cpp tests/run/*.cpp
for preset in fuzz bench; do
    if [ -f "build/$preset/compile_commands.json" ]; then
        echo "lint: running clang-tidy over $preset"
        tidy -p "build/$preset" "$preset"/*.cpp
    fi
done
echo "lint: clean"
