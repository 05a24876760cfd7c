# What the shell tests of both programs share; sourced, not run.
# It makes $work, a folder removed on exit, and counts failures.
export work
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect STATUS STDERR-PATTERN COMMAND: runs the shell COMMAND with its
# stdout and stderr in $work/out and $work/err, unless it sends them
# elsewhere. An empty pattern means nothing may reach stderr.
expect() {
    local status=$1 pattern=$2 command=$3
    bash -c "$command" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" -eq "$status" ] || fail "'$command' exited $got, not $status"
    if [ -z "$pattern" ]; then
        [ ! -s "$work/err" ] || fail "'$command' wrote to stderr: $(cat "$work/err")"
    else
        grep -Eq -- "$pattern" "$work/err" || fail "'$command': stderr lacks /$pattern/: $(cat "$work/err")"
    fi
}

# finish NAME: ends the script, with status 1 and the count if any check
# failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failed"
        exit 1
    fi
    echo "$1: all checks passed"
}
