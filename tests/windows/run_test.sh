#!/usr/bin/env bash
# Runs a Windows test program under Wine and prints its report. Qt Test
# writes nothing to a pipe from a Windows program, so the report goes to a
# file first.
# Usage: run_test.sh <program.exe> [arguments...]
set -uo pipefail
report=$(mktemp "${TMPDIR:-/tmp}/quenrith-test.XXXXXX")
trap 'rm -f "$report"' EXIT
wine "$@" -o "$(winepath -w "$report"),txt" </dev/null
rc=$?
cat "$report"
exit "$rc"
