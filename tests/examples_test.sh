#!/usr/bin/env bash
# Every example the documentation shows is run, and must print exactly
# what the documentation says it prints, so that the two cannot drift:
#
# - Markdown (README.md, docs/*.md, examples/README.md): each ```console
#   block. A line that starts with "$ " is a command (a line ending in a
#   backslash goes on with the next); the lines after it, up to the next
#   command or the end of the block, are exactly what it prints, standard
#   output and standard error together. It runs in the folder that holds
#   the file. Blocks of any other kind (```sh) are not run.
# - The manual pages: each .EX/.EE block, in the same form once groff's
#   escapes are undone; it runs in an empty folder.
# - examples/: for each NAME.txt, `lagrange < NAME.txt` prints NAME.programs
#   on standard output and NAME.err (if any) on standard error, and exits 1
#   if NAME.err holds more than warnings, 0 if not. Where NAME.args holds
#   arguments, `lagrange-run ARGS < NAME.programs` prints NAME.values and
#   NAME.run.err (if any), and exits 1 if there is NAME.run.err, 0 if not.
#
# Each command runs with bash, in the C locale, with nothing on standard
# input, and with the built programs first on PATH as lagrange and
# lagrange-run.
set -u
shopt -s nullglob
lagrange=$(realpath "$1")
run=$(realpath "$2")
source_dir=$(realpath "$3")
build_dir=$(realpath "$4")
source "$source_dir/tests/support/cli_helpers.sh"

# The programs under the names the documentation uses, run through
# $LAGRANGE_WRAPPER (memcheck) when the suite asks for it.
mkdir "$work/bin" "$work/empty"
for pair in "lagrange=$lagrange" "lagrange-run=$run"; do
    printf '#!/usr/bin/env bash\nexec %s %q "$@"\n' "${LAGRANGE_WRAPPER:-}" "${pair#*=}" \
        >"$work/bin/${pair%%=*}"
    chmod +x "$work/bin/${pair%%=*}"
done
export PATH="$work/bin:$PATH" LC_ALL=C

# same WHERE WANT GOT: fails unless the files WANT and GOT hold the same
# bytes, showing how they differ.
same() {
    cmp -s "$2" "$3" || fail "$1 prints other than the documentation says:
$(diff -u --label documented --label printed "$2" "$3")"
}

# example WHERE FOLDER COMMAND EXPECTED: runs COMMAND in FOLDER and
# compares what it prints with EXPECTED, a text of whole lines.
example() {
    local where=$1 folder=$2 command=$3 expected=$4
    printf '%s' "$expected" >"$work/want"
    (cd "$folder" && timeout 300 bash -c "$command") </dev/null >"$work/got" 2>&1
    same "$where: '$command'" "$work/want" "$work/got"
}

# examples_in WHERE FOLDER: runs the examples of the lines on standard
# input, the inside of one block, in FOLDER.
examples_in() {
    local where=$1 folder=$2 line command='' expected='' continued=false
    while IFS= read -r line; do
        if $continued; then
            command+=$'\n'$line
        elif [[ $line == '$ '* ]]; then
            [ -z "$command" ] || example "$where" "$folder" "$command" "$expected"
            command=${line#'$ '}
            expected=''
        elif [ -n "$command" ]; then
            expected+=$line$'\n'
        else
            fail "$where: a block whose first line is no '\$ ' command: $line"
            return
        fi
        [[ $line == *\\ ]] && continued=true || continued=false
    done
    [ -n "$command" ] || fail "$where: a block with no command"
    [ -z "$command" ] || example "$where" "$folder" "$command" "$expected"
}

# markdown FILE: runs the examples of every console block of FILE.
# Returns 1 if FILE has none.
markdown() {
    local file=$1 block='' inside=false found=1 number=0 start=0 line
    [ -f "$file" ] || return 1
    while IFS= read -r line; do
        number=$((number + 1))
        if $inside && [ "$line" = '```' ]; then
            examples_in "${file#"$source_dir"/}:$start" "$(dirname "$file")" <<<"${block%$'\n'}"
            inside=false
            found=0
        elif $inside; then
            block+=$line$'\n'
        elif [ "$line" = '```console' ]; then
            inside=true
            block=''
            start=$number
        fi
    done <"$file"
    $inside && fail "$file: a console block is not closed"
    return $found
}

# unescape: standard input, with the groff escapes the manual pages'
# examples use undone, into $work/block; \e first, so that the backslash
# it stands for starts no other. Fails, showing the line, on any other.
unescape() {
    sed -e 's/\\e/\x01/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\(ti/~/g' \
        -e 's/\\(ha/^/g' -e 's/\\(ga/`/g' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\&//g' \
        >"$work/unescaped"
    ! grep -F '\' "$work/unescaped" || return 1
    sed 's/\x01/\\/g' "$work/unescaped" >"$work/block"
}

# manual PAGE: runs the examples of every .EX/.EE block of the built PAGE.
# Returns 1 if it has none.
manual() {
    local page=$1 block='' inside=false found=1 number=0 start=0 where line
    while IFS= read -r line; do
        number=$((number + 1))
        if $inside && [ "$line" = .EE ]; then
            where=$(basename "$page"):$start
            if unescape <<<"${block%$'\n'}" >"$work/unknown"; then
                examples_in "$where" "$work/empty" <"$work/block"
            else
                fail "$where: an escape the examples test does not know: $(cat "$work/unknown")"
            fi
            inside=false
            found=0
        elif $inside; then
            [[ $line == [.\']* ]] && fail "$(basename "$page"):$number: a request inside an example"
            block+=$line$'\n'
        elif [ "$line" = .EX ]; then
            inside=true
            block=''
            start=$((number + 1))
        fi
    done <"$page"
    $inside && fail "$page: an example is not closed by .EE"
    return $found
}

markdown "$source_dir/README.md" || fail "README.md shows no example"
markdown "$source_dir/examples/README.md" || fail "examples/README.md shows no example"
for file in "$source_dir"/docs/*.md; do
    markdown "$file"
done
for page in lagrange.1 lagrange-run.1; do
    manual "$build_dir/$page" || fail "$page shows no example"
done
ls "$work/empty" | grep -q . && fail "a manual page's example left files behind: $(ls "$work/empty")"

# warnings_only FILE: whether every message in FILE is a warning.
warnings_only() {
    ! grep -qv ': warning: ' "$1"
}

# The inputs of examples/, each with what both programs print for it.
cd "$source_dir/examples" || exit 1
for input in *.txt; do
    name=${input%.txt}
    [ -f "$name.programs" ] || fail "examples/$input has no $name.programs"
    lagrange <"$input" >"$work/out" 2>"$work/err"
    status=$?
    same "lagrange < examples/$input" "$name.programs" "$work/out"
    want=0
    if [ -f "$name.err" ]; then
        same "lagrange < examples/$input, on standard error," "$name.err" "$work/err"
        warnings_only "$name.err" || want=1
    else
        [ ! -s "$work/err" ] || fail "lagrange < examples/$input writes to standard error: $(cat "$work/err")"
    fi
    [ "$status" -eq "$want" ] || fail "lagrange < examples/$input exits $status, not $want"

    [ -f "$name.args" ] || [ ! -f "$name.values" ] || fail "examples/$name.values has no $name.args"
    [ -f "$name.args" ] || continue
    read -r -a args <"$name.args"
    [ -f "$name.values" ] || fail "examples/$name.args has no $name.values"
    lagrange-run "${args[@]}" <"$name.programs" >"$work/out" 2>"$work/err"
    status=$?
    same "lagrange-run ${args[*]} < examples/$name.programs" "$name.values" "$work/out"
    want=0
    if [ -f "$name.run.err" ]; then
        same "lagrange-run ${args[*]} < examples/$name.programs, on standard error," \
            "$name.run.err" "$work/err"
        want=1
    else
        [ ! -s "$work/err" ] || fail "lagrange-run ${args[*]} < examples/$name.programs writes to standard error: $(cat "$work/err")"
    fi
    [ "$status" -eq "$want" ] || fail "lagrange-run ${args[*]} < examples/$name.programs exits $status, not $want"
done

# Every file of examples/ belongs to an input, so that none is left out.
for file in *; do
    case $file in
    README.md | *.txt) ;;
    *.programs | *.err | *.args | *.values)
        name=${file%%.*}
        [ -f "$name.txt" ] || fail "examples/$file belongs to no $name.txt"
        ;;
    *) fail "examples/$file is no input, expected output or README.md" ;;
    esac
done

finish "examples"
