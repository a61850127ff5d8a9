#!/usr/bin/env bash
# Runs shellcheck over every shell script in the repository: the files named
# *.sh, .ci/run, and any other file that starts with a shell's #! line.
# Its settings are in .shellcheckrc. Run by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v shellcheck >/dev/null || { echo "shellcheck is not installed (scripts/deps.sh)" >&2; exit 1; }

scripts=()
while IFS= read -r -d '' file; do
    case "$file" in
    *.sh | .ci/run) scripts+=("$file") ;;
    *) head -c 64 "$file" | grep -Eq '^#!.*[/ ](ba|da)?sh( |$)' && scripts+=("$file") ;;
    esac
done < <(git ls-files -z --cached --others --exclude-standard)
[ ${#scripts[@]} -gt 0 ] || { echo "shellcheck: no scripts found" >&2; exit 1; }

if shellcheck "${scripts[@]}"; then
    echo "shellcheck: ${#scripts[@]} scripts clean"
else
    echo "FAIL: shellcheck found problems in the scripts above" >&2
    exit 1
fi
