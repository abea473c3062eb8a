#!/usr/bin/env bash
# Lints every shell script of the tree with shellcheck (.shellcheckrc at the top holds its
# settings): the *.sh files, .ci/run, and any other file that starts with a bash or sh line.
# Files sourced by others are checked through their "# shellcheck source=" lines as well.
# Exits non-zero when shellcheck reports anything, at any severity.
#   scripts/shellcheck.sh            # the whole tree
#   scripts/shellcheck.sh FILE...    # these files
set -euo pipefail
cd "$(dirname "$0")/.."

command -v shellcheck >/dev/null ||
    { echo "shellcheck is not installed (scripts/ensure-packages.sh lists it)" >&2; exit 1; }

scripts=("$@")
if [ ${#scripts[@]} -eq 0 ]; then
    # The files git keeps or would keep (new ones too); without git (a copied tree), those
    # outside the build folders.
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t candidates < <(git ls-files --cached --others --exclude-standard)
    else
        mapfile -t candidates < <(find . \( -name '.git' -o -name 'build*' -o -name node_modules \) \
            -prune -o -type f -print | sed 's|^\./||' | sort)
    fi
    for file in "${candidates[@]}"; do
        [ -f "$file" ] || continue # deleted, not committed yet
        case $file in
        debian/rules) continue ;; # a makefile
        *.sh | .ci/run) scripts+=("$file") ;;
        *.*) ;;
        *)
            # An executable without an extension: a shell script if its first line says so.
            if head -n1 "$file" | grep -Eq '^#!.*[/ ](ba)?sh( |$)'; then
                scripts+=("$file")
            fi
            ;;
        esac
    done
fi
shellcheck --version | sed -n 's/^version: /shellcheck /p'
shellcheck "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts, clean"
