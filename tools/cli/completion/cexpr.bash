# Bash completion for cexpr: subcommands, their options, the values of --color, and file names
# after -f, --variables and --junit, and as the cases files of test.
#
# SPDX-License-Identifier: MIT

_cexpr() {
    local cur prev word command=""
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local global="--json --color --help -h --version"
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case "$word" in
        check | tokens | vars | eval | test | lsp)
            command=$word
            break
            ;;
        esac
    done

    case "$prev" in
    -f | --file | --variables | --junit)
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
        return
        ;;
    --color)
        COMPREPLY=($(compgen -W "never always auto" -- "$cur"))
        return
        ;;
    --var)
        COMPREPLY=($(compgen -W "LVF_ GVF_ LBB_ GBB_ LBT_ GBT_" -- "$cur"))
        compopt -o nospace 2>/dev/null
        return
        ;;
    esac
    if [[ $cur == --color=* ]]; then
        COMPREPLY=($(compgen -P "--color=" -W "never always auto" -- "${cur#--color=}"))
        return
    fi

    local options
    case "$command" in
    "") COMPREPLY=($(compgen -W "check tokens vars eval test lsp $global" -- "$cur")); return ;;
    check) options="-f --file -v --verbose --strict --variables --no-variables --json --color" ;;
    tokens) options="-f --file --json --color" ;;
    vars) options="-f --file --strict --variables --no-variables --declare --json --color" ;;
    eval) options="--var -f --file --explain --strict --variables --no-variables --json --color" ;;
    test) options="--junit --coverage --json --color" ;;
    # The language server speaks JSON-RPC on its own terms: the output options do not apply.
    lsp) options="--stdio" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help -h" -- "$cur"))
    elif [[ $command == test ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
}
complete -F _cexpr cexpr
