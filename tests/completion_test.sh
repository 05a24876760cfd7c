#!/usr/bin/env bash
# The bash completion of both programs (completion/): each is registered
# for its program, and, called with the words bash splits a command line
# into, offers what that place of the line takes: the options, the domains
# after --domain= or --domain, files where lagrange reads them or after a
# redirection, and nothing for an X. The option and domain lists are those
# that --help prints: lagrange-run's domains and options, lagrange's
# options.
set -u
source_dir=$1
run=$2
generator=$3
source "$source_dir/tests/support/cli_helpers.sh"

# offers SCRIPT CWORD WORD...: what the completion of SCRIPT offers with the
# cursor at the end of word CWORD of WORDs, run in $work/files: the replies
# sorted on one line, then "(no space)" when it asks for no space after a
# lone one. The function is the one SCRIPT registers for WORDs' program.
offers() {
    (cd "$work/files" && bash -c '
        compopt() { [ "$*" != "-o nospace" ] || nospace=" (no space)"; }
        nospace=
        source "$1" || exit 1
        COMP_CWORD=$2
        shift 2
        COMP_WORDS=("$@")
        function=$(complete -p "$1" 2>/dev/null | sed -n "s/^complete .*-F \([^ ]*\) .*/\1/p")
        [ -n "$function" ] || { echo "nothing registered for $1"; exit 1; }
        "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " " | sed "s/ $//"
        printf "%s\n" "$nospace"
    ' bash "$@")
}

# check SCRIPT WANT CWORD WORD...: fails unless the completion offers WANT.
check() {
    local script=$1 want=$2 got
    shift 2
    got=$(offers "$script" "$@")
    [ "$got" = "$want" ] || fail "$(basename "$script") at word $1 of (${*:2}): offers '$got', not '$want'"
}

mkdir -p "$work/files/notes.d"
touch "$work/files/notes.txt" "$work/files/--help" "$work/files/programs"

run_script=$source_dir/completion/lagrange-run.bash
domains='float float32 int32 int64 integer mod: rational'
while IFS='|' read -r want cword words; do
    read -ra split <<<"$words"
    [ "$words" != "${words% }" ] && split+=('') # a line that ends with a space: an empty word
    check "$run_script" "$want" "$cword" "${split[@]}"
done <<EOF_ROWS
--domain= (no space)|1|lagrange-run --d
--table --trace|1|lagrange-run --t
--progress|1|lagrange-run --p
--jobs= (no space)|1|lagrange-run --j
-- --domain= --help --jobs= --progress --table --trace --version --x-from=|1|lagrange-run -
$domains|2|lagrange-run --domain =
int32 int64 integer|3|lagrange-run --domain = in
float float32|3|lagrange-run --domain = f
mod: (no space)|3|lagrange-run --domain = mo
rational|4|lagrange-run --table --domain = r
int32 int64 integer|2|lagrange-run --domain in
$domains|2|lagrange-run --domain 
--domain=float --domain=float32|1|lagrange-run --domain=fl
--domain=mod: (no space)|1|lagrange-run --domain=mo
|5|lagrange-run --domain = mod : 7
|1|lagrange-run 
|2|lagrange-run 3 -1
-- --domain= --help --jobs= --progress --table --trace --version --x-from=|2|lagrange-run 3 -
|2|lagrange-run -- --t
notes.d notes.txt|3|lagrange-run 1 < note
programs|3|lagrange-run 1 < p
|2|lagrange-run 1 p
notes.d notes.txt|3|lagrange-run --x-from = note
programs|2|lagrange-run --x-from p
--x-from=notes.d --x-from=notes.txt|1|lagrange-run --x-from=note
EOF_ROWS

lagrange_script=$source_dir/completion/lagrange.bash
while IFS='|' read -r want cword words; do
    read -ra split <<<"$words"
    [ "$words" != "${words% }" ] && split+=('')
    check "$lagrange_script" "$want" "$cword" "${split[@]}"
done <<'EOF_ROWS'
--help|1|lagrange --h
-- --help --progress --version|1|lagrange --
--progress|1|lagrange --p
notes.d notes.txt|1|lagrange note
notes.d notes.txt|2|lagrange - no
--help|2|lagrange -- --h
--help|3|lagrange -- notes.txt --
EOF_ROWS

# The lists are lagrange-run's own: the domains that --help lists, mod:M
# as mod:, and the options of its usage line, a value's as --name=.
help=$("$run" --help)
listed=$(sed -n '/^Domains:/,/^$/s/^  \([a-z][^ ]*\) .*/\1/p' <<<"$help" | sed 's/^mod:M$/mod:/' | sort | tr '\n' ' ')
check "$run_script" "${listed% }" 2 lagrange-run --domain =
usage=$(sed '/^$/q' <<<"$help" | grep -o -- '--[a-z][a-z-]*=\?' | sort -u | tr '\n' ' ')
check "$run_script" "-- ${usage% }" 1 lagrange-run -
# And lagrange's: the options of its usage line.
usage=$("$generator" --help | sed '/^$/q' | grep -o -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ')
check "$lagrange_script" "-- ${usage% }" 1 lagrange --

finish "completion"
