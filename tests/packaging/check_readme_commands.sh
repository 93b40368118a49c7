#!/usr/bin/env bash
# Reads the README and the documents in docs/ as a newcomer would follow them: every command
# shown parses as shell, names a program that exists here or a script of the tree (which must
# parse too), every file or folder of the tree they name exists, every link leads to a file and
# heading that exist, and the README's first screen shows the two commands that start and test
# the program.
# Usage: check_readme_commands.sh SOURCE_DIR
set -euo pipefail
top=$1
cd "$top"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
documents=(README.md docs/*.md)
version=$(sed -n 's/^project(Pravento VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The first screen: 24 lines of an 80-column terminal.
for command in "bash scripts/run.sh" "bash scripts/test.sh"; do
    head -24 README.md | grep -qF "    $command" || fail "the README's first screen does not show '$command'"
done

# A word that names the program's own build products, not to be found before building.
built() { [[ $1 == build/* || $1 == build-*/* || $1 == pravento ]]; }

check_command() { # DOCUMENT LINE
    local doc=$1 line=$2 words word
    bash -n <<<"$line" 2>/dev/null || { fail "$doc: does not parse: $line"; return; }
    line=${line%%#*}
    read -ra words <<<"$line"
    ((${#words[@]})) || return 0
    # Variables set before the command (NAME=value) come first.
    while [[ ${words[0]} == [A-Z_]*=* ]]; do words=("${words[@]:1}"); done
    word=${words[0]}
    if [[ $word == bash ]]; then
        local script=${words[1]}
        [[ -f $script ]] || { fail "$doc: no script $script: $line"; return; }
        bash -n "$script" || fail "$doc: $script does not parse"
        # A purpose given to install-deps.sh is one it knows.
        if [[ $script == scripts/install-deps.sh && -n ${words[2]:-} ]]; then
            PRINT=1 bash "$script" "${words[2]}" >/dev/null || fail "$doc: $line"
        fi
    elif ! built "$word" && ! command -v "$word" >/dev/null && [[ ! -e $word ]]; then
        fail "$doc: no program '$word': $line"
    fi
    # The package's file name is the one package.sh makes.
    for word in "${words[@]}"; do
        if [[ $word == *pravento_*.deb && $word != *'*'* ]]; then
            [[ $word == */pravento_${version}_$(dpkg --print-architecture).deb ]] || fail "$doc: no such package name: $word"
        fi
    done
}

for doc in "${documents[@]}"; do
    # Commands: the lines of the indented blocks.
    while IFS= read -r line; do
        check_command "$doc" "$line"
    done < <(sed -n 's/^    \([^ -].*\)$/\1/p' "$doc")
    # Files and folders of the tree named in backquotes.
    while IFS= read -r path; do
        [[ -e $path ]] || fail "$doc names $path, which does not exist"
    done < <(grep -o '`[^` ]*`' "$doc" | tr -d '`' | grep -E '^(\.ci|scripts|docs|resources|tests|src|benchmarks|cmake)/' |
        grep -v '[*<>]' | sed 's/:.*//' | sort -u)
    # Links: to a file of the tree, and to a heading in it when one is named.
    while IFS= read -r link; do
        [[ $link == http* || $link == mailto:* ]] && continue
        target=${link%%#*} anchor=
        [[ $link == *'#'* ]] && anchor=${link#*#}
        file=$(dirname "$doc")/$target
        [[ -z $target ]] && file=$doc
        [[ -e $file ]] || { fail "$doc links to $link, which does not exist"; continue; }
        if [[ -n $anchor ]]; then
            # GitHub's anchors: the heading in lower case, spaces as dashes, punctuation dropped.
            grep '^#' "$file" | sed 's/^#* *//' | tr 'A-Z ' 'a-z-' | tr -cd 'a-z0-9\n_-' | grep -qx -- "$anchor" ||
                fail "$doc links to $link: no such heading in $file"
        fi
    done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/')
done

((failures == 0)) && echo "README and docs: every command, file and link checked"
exit $((failures > 0))
