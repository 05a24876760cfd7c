# Bash completion for lagrange-run: its options, the domains after
# --domain= or --domain, and files after --x-from= or --x-from. An X is a
# number, so none is offered; a file is offered otherwise only after a
# redirection, as programs come on standard input.
# Installed as share/bash-completion/completions/lagrange-run.

# _lagrange_run_reply PREFIX WORDS CUR: the WORDS that begin with CUR, each
# after PREFIX; a lone one that ends in = or :, where a value follows,
# takes no space after it.
_lagrange_run_reply() {
    mapfile -t COMPREPLY < <(compgen -P "$1" -W "$2" -- "$3")
    if [ ${#COMPREPLY[@]} -eq 1 ] && [[ ${COMPREPLY[0]} == *[=:] ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

_lagrange_run() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]:-}
    local before=${COMP_WORDS[COMP_CWORD - 2]:-} word
    local options='--help --version --domain= --table --trace --progress --jobs= --x-from= --'
    local domains='rational integer float int64 int32 float32 mod:'
    COMPREPLY=()
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [ "$word" = -- ] && return 0 # every argument after it is an X
    done
    # Bash splits --domain=int into the words --domain, = and int (= is in
    # COMP_WORDBREAKS), and takes the = as the word right after it.
    case $prev in
    '<' | '>' | '>>' | '<>' | [0-9]'>')
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    esac
    if [ "$prev" = --x-from ] || { [ "$prev" = = ] && [ "$before" = --x-from ]; }; then
        [ "$cur" = = ] && cur=''
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    elif [[ $cur == --x-from=* ]]; then # where = breaks no word
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -P --x-from= -f -- "${cur#--x-from=}")
    elif [ "$prev" = --domain ] && [ "$cur" = = ]; then
        _lagrange_run_reply '' "$domains" ''
    elif [ "$prev" = --domain ] || { [ "$prev" = = ] && [ "$before" = --domain ]; }; then
        _lagrange_run_reply '' "$domains" "$cur"
    elif [[ $cur == --domain=* ]]; then # where = breaks no word
        _lagrange_run_reply --domain= "$domains" "${cur#--domain=}"
    elif [[ $cur == -* ]]; then
        _lagrange_run_reply '' "$options" "$cur"
    fi
    return 0
}
complete -F _lagrange_run lagrange-run
