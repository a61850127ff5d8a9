#!/usr/bin/env bash
# A large collection costs memory in step with its size: the main window
# (the list loaded, the first tip shown), `--print` and `--print --all` each
# peak at no more than 1.3 times the file's size above what the same run
# takes with a three-line collection (plus 16 MiB of slack), and
# `--print --all` writes as it reads. Two shapes: a 200 MB file of one line,
# mostly a hole (no disk taken), and 50 MB of one-letter lines, which cost
# the index most. Copy with Narrator and Source on the big line and an
# Arabic text of that size beside three lines cost no more. Not run under
# the sanitizers, whose shadow memory counts.
# Usage: e2e_large_collection.sh <quenrith executable> <e2e_peak_memory>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
peak=$(readlink -f "$2")
slack=$((16 * 1024 * 1024))

start_x
cd "$E2E_TMP/work"
printf 'One.$S1*N1\r\nTwo.$S2*N2\r\nThree.$S3*N3\r\n' >"$E2E_TMP/small.dat"
printf 'A long saying begins' >"$E2E_TMP/one-line.dat"
truncate -s 200000000 "$E2E_TMP/one-line.dat"
printf ' and ends.$Source*Narrator\r\nSecond.$S*N\r\n' >>"$E2E_TMP/one-line.dat"
perl -e 'print "a\n" x 1000000 for 1 .. 25' >"$E2E_TMP/short-lines.dat"

# Peak memory in bytes of the program run with these arguments, its
# output thrown away; the exit status must be 0.
run_peak() {
    local rc=0
    timeout 120 "$peak" "$E2E_TMP/peak.txt" "$exe" "$@" >/dev/null 2>"$E2E_TMP/err.txt" || rc=$?
    [ "$rc" = 0 ] || fail "quenrith $*: exit $rc ($(head -c 300 "$E2E_TMP/err.txt"))"
    [ -s "$E2E_TMP/err.txt" ] && fail "quenrith $* wrote to stderr: $(head -c 300 "$E2E_TMP/err.txt")"
    cat "$E2E_TMP/peak.txt"
}

# Peak memory of the window: up until the main window shows, then closed
# the normal way (SIGTERM closes its windows).
window_peak() {
    rm -rf "$XDG_CONFIG_HOME/quenrith"
    "$peak" "$E2E_TMP/peak.txt" "$exe" --collection "$1" >"$E2E_TMP/out.txt" 2>&1 &
    APP_PID=$!
    wait_window "Quenrith Version 1.0" 90 >/dev/null || fail_with_output "no main window for $1"
    sleep 0.5 # the first tip drawn
    kill -TERM "$APP_PID"
    wait_exit 30
    cat "$E2E_TMP/peak.txt"
}

check() { # what, peak, base, file
    local size limit
    size=$(stat -c %s "$4")
    limit=$(awk -v b="$3" -v s="$size" -v k="$slack" 'BEGIN { printf "%.0f", b + 1.3 * s + k }')
    echo "$1: peak $(( $2 / 1000000 )) MB, base $(( $3 / 1000000 )) MB, file $(( size / 1000000 )) MB: $(awk -v p="$2" -v b="$3" -v s="$size" 'BEGIN { printf "%.2f", (p - b) / s }')x the file above the base"
    [ "$2" -le "$limit" ] || fail "$1 took $2 bytes at its peak, more than $limit"
}

base_all=$(run_peak --print --all --collection "$E2E_TMP/small.dat")
base_one=$(run_peak --print --collection "$E2E_TMP/small.dat")
base_window=$(window_peak "$E2E_TMP/small.dat")
for shape in one-line short-lines; do
    file="$E2E_TMP/$shape.dat"
    check "--print --all, $shape" "$(run_peak --print --all --collection "$file")" "$base_all" "$file"
    check "--print, $shape" "$(run_peak --print --collection "$file")" "$base_one" "$file"
    check "window, $shape" "$(window_peak "$file")" "$base_window" "$file"
done

# Copy with Narrator and Source on the 200 MB line: refused and said, with
# the window's memory as above, rather than the line decoded over and over.
# In order from the start: the big line is the one shown.
rm -rf "$XDG_CONFIG_HOME/quenrith"
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=0 FirstTime=False >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"
"$peak" "$E2E_TMP/peak.txt" "$exe" --collection "$E2E_TMP/one-line.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "no main window for the copy"
sleep 0.5 # the first tip drawn
focus_window "$main"
copy_started=$(date +%s%N)
press ctrl+shift+c
wait_window "Quenrith" 60 >/dev/null || fail_with_output "copying the huge saying said nothing"
copy_ms=$(( ($(date +%s%N) - copy_started) / 1000000 ))
kill -TERM "$APP_PID"
wait_exit 30
check "copy, one-line (${copy_ms} ms to the message)" "$(cat "$E2E_TMP/peak.txt")" "$base_window" "$E2E_TMP/one-line.dat"

# An Arabic text of 200 MB beside a collection of three lines: counted, not
# held; the window's peak stays near the three lines' own.
mkdir -p "$E2E_TMP/beside"
cp "$E2E_TMP/small.dat" "$E2E_TMP/beside/hadith.dat"
cp "$E2E_TMP/one-line.dat" "$E2E_TMP/beside/hadith-ar.dat"
rm -rf "$XDG_CONFIG_HOME/quenrith"
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options 'Show Arabic Text=True' FirstTime=False >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"
started=$(date +%s%N)
"$peak" "$E2E_TMP/peak.txt" "$exe" --collection "$E2E_TMP/beside/hadith.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
wait_window "Quenrith Version 1.0" 90 >/dev/null || fail_with_output "no main window beside the big Arabic"
shown_ms=$(( ($(date +%s%N) - started) / 1000000 ))
wait_window "Quenrith" 30 >/dev/null || fail_with_output "the Arabic of another length was not said"
kill -TERM "$APP_PID"
wait_exit 30
beside=$(cat "$E2E_TMP/peak.txt")
echo "Arabic beside, 200 MB: peak $(( beside / 1000000 )) MB, base $(( base_window / 1000000 )) MB, window up in ${shown_ms} ms"
[ "$beside" -le $((base_window + slack)) ] \
    || fail "the Arabic beside was held: $beside bytes at the window's peak against $base_window for three lines"

# Streamed: --print --all of the big file stays near the small file's peak.
streamed=$(run_peak --print --all --collection "$E2E_TMP/one-line.dat")
[ "$streamed" -le $((base_all + slack)) ] \
    || fail "--print --all held the file: $streamed bytes at its peak against $base_all for three lines"
echo "PASS: e2e large collection"
