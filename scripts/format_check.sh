#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says, and names
# each such file with what clang-format would change. clang-format-14 is the
# one used: another version may lay the same code out differently. Run by
# scripts/test.sh. To format a file: clang-format-14 -i <file>
#   scripts/format_check.sh [file...]      (default: every .cpp and .h)
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "$format is not installed (scripts/deps.sh)" >&2; exit 1; }

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
    while IFS= read -r -d '' file; do
        files+=("$file")
    done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
fi
[ ${#files[@]} -gt 0 ] || { echo "format check: no C++ files found" >&2; exit 1; }

# The first lines clang-format would change in each file, then the list.
report=$(mktemp "${TMPDIR:-/tmp}/quenrith-format.XXXXXX")
trap 'rm -f "$report"' EXIT
failed=()
for file in "${files[@]}"; do
    if ! "$format" --style=file --dry-run -Werror "$file" 2>"$report"; then
        failed+=("$file")
        head -n 12 "$report" >&2
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "FAIL: ${#failed[@]} of ${#files[@]} C++ files are not formatted as .clang-format says:" >&2
    printf '  %s\n' "${failed[@]}" >&2
    exit 1
fi
echo "format check: ${#files[@]} C++ files formatted"
