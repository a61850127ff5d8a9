#!/usr/bin/env bash
# Runs a Windows test program under Wine and prints its report. Qt Test
# writes nothing to a pipe from a Windows program, so the report goes to a
# file first.
# Usage: run_test.sh <program.exe> [arguments...]
set -euo pipefail
# Run on its own (ctest in the Windows tree), Wine's menu builder stays off
# here too: nothing goes to the user's desktop menu.
case ";${WINEDLLOVERRIDES:-};" in
*";winemenubuilder.exe=d;"*) ;;
*) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
esac
report=$(mktemp "${TMPDIR:-/tmp}/quenrith-test.XXXXXX")
trap 'rm -f "$report"' EXIT
rc=0
wine "$@" -o "$(winepath -w "$report"),txt" </dev/null || rc=$?
cat "$report"
exit "$rc"
