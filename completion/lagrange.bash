# Bash completion for lagrange: its options, and the files it reads cases
# from. Installed as share/bash-completion/completions/lagrange.

_lagrange() {
    local cur=${COMP_WORDS[COMP_CWORD]} word options=true
    COMPREPLY=()
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [ "$word" = -- ] && options=false # every argument after it is a file
    done
    if $options && [[ $cur == --* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version --progress --' -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}
complete -F _lagrange lagrange
