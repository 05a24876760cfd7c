#!/usr/bin/env bash
# Every message the tool can print is worded in src/messages.hpp, and every
# piece of text there appears, as printed, in the manual page's DIAGNOSTICS
# section; no other source file words a message of its own.
set -u
source_dir=$1
page=$2
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The section as a reader sees it, white space squeezed.
diagnostics=$(MANWIDTH=2000 LC_ALL=C man -l "$page" 2>/dev/null |
    sed -n '/^DIAGNOSTICS/,/^[A-Z]/p' | tr -s ' \t\n' ' ')
[ -n "$diagnostics" ] || fail "$page has no DIAGNOSTICS section"

pieces=0
while IFS= read -r literal; do
    text=${literal:1:${#literal}-2}
    text=${text//\\n/}
    [ -n "${text// /}" ] || continue
    pieces=$((pieces + 1))
    grep -qF -- "$text" <<<"$diagnostics" || fail "'$text' is not in the manual page's DIAGNOSTICS"
done < <(grep -o '"[^"]*"' "$source_dir/src/messages.hpp" | grep -v '^"messages.hpp"$')
[ "$pieces" -gt 10 ] || fail "found only $pieces pieces of message text in src/messages.hpp"

# A message worded anywhere else would escape the check above.
stray=$(grep -nE '(report|BadInput|system_error|fail)\(.*"' "$source_dir"/src/*.cpp "$source_dir"/src/*.hpp)
[ -z "$stray" ] || fail "messages worded outside src/messages.hpp: $stray"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "diagnostics: all $pieces pieces of message text are in the manual page"
