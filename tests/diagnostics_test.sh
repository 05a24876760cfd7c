#!/usr/bin/env bash
# Every message a program can print is worded in its own messages.hpp or in
# the messages both share (src/common/messages.hpp), and every piece of
# text there appears, as printed, in the DIAGNOSTICS section of that
# program's manual page; no other source file words a message of its own.
set -u
source_dir=$1
build_dir=$2
source "$source_dir/tests/support/cli_helpers.sh"

# check PAGE HEADER...: each quoted piece of text in the headers is in the
# page's DIAGNOSTICS section as a reader sees it, white space squeezed.
check() {
    local page=$1 diagnostics literal text pieces=0
    shift
    diagnostics=$(MANWIDTH=2000 LC_ALL=C man -l "$page" 2>/dev/null |
        sed -n '/^DIAGNOSTICS/,/^[A-Z]/p' | tr -s ' \t\n' ' ')
    [ -n "$diagnostics" ] || fail "$page has no DIAGNOSTICS section"
    while IFS= read -r literal; do
        text=${literal:1:${#literal}-2}
        text=${text//\\n/}
        [ -n "${text// /}" ] || continue
        pieces=$((pieces + 1))
        grep -qF -- "$text" <<<"$diagnostics" || fail "'$text' is not in the DIAGNOSTICS of $page"
    done < <(grep -ho '"[^"]*"' "$@" | grep -v '\.hpp"$')
    [ "$pieces" -gt 10 ] || fail "found only $pieces pieces of message text for $page"
}

# lagrange takes no option with a value, so it cannot say that one lacks
# its value, and its page need not list that message.
check "$build_dir/lagrange.1" "$source_dir/src/generator/messages.hpp" \
    <(sed '/needs_a_value/,/^}/d' "$source_dir/src/common/messages.hpp") \
    "$source_dir/src/common/diagnostics.hpp"
check "$build_dir/lagrange-run.1" "$source_dir/src/machine/messages.hpp" \
    "$source_dir/src/common/messages.hpp" "$source_dir/src/common/diagnostics.hpp"

# A message worded anywhere else would escape the checks above.
stray=$(grep -rnE '(report|BadInput|system_error|fail|fault|failure|usage_error|complain)\(.*"' \
    "$source_dir/src" --include='*.cpp' --include='*.hpp')
[ -z "$stray" ] || fail "messages worded outside the message headers: $stray"

finish "diagnostics"
