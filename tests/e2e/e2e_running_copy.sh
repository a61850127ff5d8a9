#!/usr/bin/env bash
# One running copy per user and display, with the real program in a real X
# server: a second start naming a collection (also in a folder whose name
# is not UTF-8), a second start when only the
# help window is left, a copy that is stopped and answers nothing, a copy
# whose socket was taken over, a start as the last window closes, one
# display written several ways, a display named on the command line beside
# $DISPLAY (with a second X server), a request too long for the copy, a
# start while the copy reads a large collection, and (as root) another user
# who made the private folder first.
# Usage: e2e_running_copy.sh <quenrith executable> <clipboard reader>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
clip=$(readlink -f "$2")

start_x
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=0 >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"
numbered_tips 5 Saying >"$E2E_TMP/five.dat"
mkdir -p "$E2E_TMP/elsewhere"
numbered_tips 5 Other >"$E2E_TMP/elsewhere/other.dat"
socket="$XDG_RUNTIME_DIR/quenrith-${DISPLAY//:/_}"
cd "$E2E_TMP/work"

copied() {
    press ctrl+shift+c
    timeout 20 "$clip" || fail "the clipboard could not be read"
}
expect_tip() { # <first word> <number> <when>
    local got
    got=$(copied)
    [ "$got" = "$(printf '%s %s\nNarrated by Narrator %s (Source %s)' "$1" "$2" "$2" "$2")" ] \
        || fail "after $3 the clipboard holds '$got', expected $1 $2"
}
main_windows() { xdotool search --onlyvisible --name '^Quenrith Version 1.0$' | wc -l; }
# A later start that must end at once, silent, with 0: the running copy answered.
second_start() { # <what> [arguments...]; $LATER_DISPLAY, when set, is its $DISPLAY
    local what=$1 rc=0 started took
    shift
    started=$(date +%s.%N)
    DISPLAY=${LATER_DISPLAY:-$DISPLAY} timeout 30 "$exe" "$@" >"$E2E_TMP/second.txt" 2>&1 || rc=$?
    took=$(echo "$(date +%s.%N) - $started" | bc)
    [ "$rc" = 0 ] || { cat "$E2E_TMP/second.txt" >&2; fail "$what: the later start ended with $rc"; }
    [ ! -s "$E2E_TMP/second.txt" ] || { cat "$E2E_TMP/second.txt" >&2; fail "$what: the later start printed something"; }
    echo "$took < 5" | bc | grep -q 1 || fail "$what: the later start took ${took}s"
    echo "$what: the later start ended after ${took}s"
}
end_copy() { # <pid>
    kill -TERM "$1"
    local rc=0
    timeout 30 tail --pid="$1" -f /dev/null || true
    wait "$1" || rc=$?
    [ "$rc" = 0 ] || fail "the copy ended with $rc after SIGTERM"
}

# 1. The name follows the X display the windows are shown on: here given
# with -display, with no $DISPLAY, and a Wayland display named beside it.
env -u DISPLAY WAYLAND_DISPLAY=wayland-7 "$exe" -display "$DISPLAY" --collection "$E2E_TMP/five.dat" \
    >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
[ -S "$socket" ] || { ls -la "$XDG_RUNTIME_DIR" >&2; fail "no socket named for the X display at $socket"; }
focus_window "$main"
expect_tip Saying 1 "the start"

# 2. A later start naming a collection, by a path relative to its own
# working folder: the running copy shows it, at the same number, and goes
# on in it.
(cd "$E2E_TMP/elsewhere" && second_start "a collection" --collection other.dat)
focus_window "$main"
expect_tip Other 1 "the later start with other.dat"
press alt+n
expect_tip Other 2 "Next in the collection named by the later start"
# A lone file argument (as a file manager passes it) does the same.
second_start "a lone file" "$E2E_TMP/five.dat"
focus_window "$main"
expect_tip Saying 2 "the later start with five.dat as its only argument"
[ "$(main_windows)" = 1 ] || fail "two main windows"
# A collection in a folder whose name is not UTF-8: handed over by its bytes.
odd="$E2E_TMP/d"$'\xff'"ir"
mkdir -p "$odd"
numbered_tips 5 Odd >"$odd/odd.dat"
second_start "a folder whose name is not UTF-8" --collection "$odd/odd.dat"
focus_window "$main"
expect_tip Odd 2 "the later start with a collection in a folder whose name is not UTF-8"
second_start "back to five.dat" "$E2E_TMP/five.dat"

# 3. Only the help window left: a later start opens the main window again.
click_help "$main"
wait_window "Help!" 30 >/dev/null || fail_with_output "the help window did not open"
focus_window "$main"
press Escape
wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
kill -0 "$APP_PID" || fail_with_output "the program ended with the help window open"
second_start "only the help left"
main=$(wait_window "Quenrith Version 1.0" 30) || fail_with_output "the later start did not bring the main window back"
echo "only the help left: the main window is back"
end_copy "$APP_PID"
APP_PID=""
[ ! -e "$socket" ] || fail "the socket is left after the copy ended"

# 4. A copy that is stopped answers nothing: a later start waits about a
# second, says so, and opens its own window.
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
wait_window "Quenrith Version 1.0" 90 >/dev/null || fail_with_output "the main window did not appear"
kill -STOP "$APP_PID"
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/later.txt" 2>&1 &
later=$!
for _ in $(seq 300); do [ "$(main_windows)" = 2 ] && break; sleep 0.1; done
kill -CONT "$APP_PID"
[ "$(main_windows)" = 2 ] || { cat "$E2E_TMP/later.txt" >&2; fail "a start while the running copy was stopped opened no window"; }
grep -q "^quenrith: the running copy (at $socket) did not answer within a second" "$E2E_TMP/later.txt" \
    || { cat "$E2E_TMP/later.txt" >&2; fail "the later start did not say why it opened a window of its own"; }
echo "a stopped copy: the later start opened its own window and said why"
end_copy "$later"
end_copy "$APP_PID"
APP_PID=""

# 5. A copy removes only the socket it made: one whose socket was taken
# away and replaced by a newer copy's leaves the newer one in place.
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
wait_window "Quenrith Version 1.0" 90 >/dev/null || fail_with_output "the main window did not appear"
rm "$socket"
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/newer.txt" 2>&1 &
newer=$!
for _ in $(seq 300); do [ "$(main_windows)" = 2 ] && break; sleep 0.1; done
[ "$(main_windows)" = 2 ] || fail "the newer copy opened no window"
[ -S "$socket" ] || fail "the newer copy made no socket"
end_copy "$APP_PID"
APP_PID=$newer
[ -S "$socket" ] || fail "the older copy removed the newer copy's socket"
second_start "after the older copy ended"
[ "$(main_windows)" = 1 ] || fail "the later start opened a window beside the newer copy"
end_copy "$newer"
APP_PID=""
echo "the older copy left the newer copy's socket"

# 6. A start right after the last window closed, while the copy is on its
# way out: it opens its own window, silently.
for try in 1 2 3; do
    "$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
    APP_PID=$!
    main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
    focus_window "$main"
    press Escape
    "$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/next.txt" 2>&1 &
    next=$!
    timeout 30 tail --pid="$APP_PID" -f /dev/null || fail "try $try: the closed copy did not end"
    wait "$APP_PID" || true
    APP_PID=$next
    wait_window "Quenrith Version 1.0" 30 >/dev/null \
        || { cat "$E2E_TMP/next.txt" >&2; fail "try $try: a start as the last window closed opened no window"; }
    [ ! -s "$E2E_TMP/next.txt" ] || { cat "$E2E_TMP/next.txt" >&2; fail "try $try: the start printed something"; }
    end_copy "$next"
    APP_PID=""
done
echo "a start as the last window closed: its own window, three times of three"

# 7. One display, however it is written: starts on unix:N, on :N.0 and with
# --display :N (as Qt takes it) all reach the copy on :N.
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
wait_window "Quenrith Version 1.0" 90 >/dev/null || fail_with_output "the main window did not appear"
number=${DISPLAY#:}
LATER_DISPLAY="unix:$number" second_start "DISPLAY=unix:$number"
LATER_DISPLAY=":$number.0" second_start "DISPLAY=:$number.0"
LATER_DISPLAY=":$number" second_start "--display unix:$number" --display "unix:$number"
[ "$(main_windows)" = 1 ] || fail "a start on the same display written another way opened a window"
end_copy "$APP_PID"
APP_PID=""

# 8. A display named on the command line is the one the copy is kept for,
# whatever $DISPLAY says: with a second X server, a copy started there
# with --display is reached by a start there, and a start on the first
# display opens a window of its own.
first_display=$DISPLAY
first_xvfb=$XVFB_PID
XVFB_PID=""
start_x
second_display=$DISPLAY
second_xvfb=$XVFB_PID
XVFB_PID=$first_xvfb
export DISPLAY=$first_display
trap 'kill "$second_xvfb" 2>/dev/null || true; e2e_cleanup' EXIT
"$exe" --display "$second_display" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
DISPLAY=$second_display wait_window "Quenrith Version 1.0" 90 >/dev/null \
    || fail_with_output "no main window on the display named with --display"
[ -S "$XDG_RUNTIME_DIR/quenrith-${second_display//:/_}" ] \
    || { ls -la "$XDG_RUNTIME_DIR" >&2; fail "no socket named for the display given with --display"; }
LATER_DISPLAY=$second_display second_start "a start on the display given with --display"
[ "$(DISPLAY=$second_display main_windows)" = 1 ] || fail "two main windows on $second_display"
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/first-display.txt" 2>&1 &
on_first=$!
wait_window "Quenrith Version 1.0" 90 >/dev/null \
    || { cat "$E2E_TMP/first-display.txt" >&2; fail "a start on $first_display opened no window there"; }
[ "$(DISPLAY=$second_display main_windows)" = 1 ] || fail "a start on $first_display changed $second_display"
end_copy "$on_first"
end_copy "$APP_PID"
APP_PID=""
kill "$second_xvfb"
wait "$second_xvfb" 2>/dev/null || true
trap e2e_cleanup EXIT
echo "a display named with --display: the copy is kept for it"

# 9. A request longer than the copy takes (a collection path of 20,000
# characters) is refused: the start says so and ends, the copy keeps its
# socket and answers the next start.
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
wait_window "Quenrith Version 1.0" 90 >/dev/null || fail_with_output "the main window did not appear"
inode=$(stat -c %i "$socket")
long="/$(head -c 20000 /dev/zero | tr '\0' a)"
rc=0
timeout 30 "$exe" --collection "$long" >"$E2E_TMP/refused.txt" 2>&1 || rc=$?
[ "$rc" = 1 ] || { head -c 500 "$E2E_TMP/refused.txt" >&2; fail "a start with a 20,000-character path ended with $rc"; }
grep -q "^quenrith: the running copy (at $socket) could not take what this start asked of it" "$E2E_TMP/refused.txt" \
    || { head -c 500 "$E2E_TMP/refused.txt" >&2; fail "the refused start did not say why"; }
[ "$(main_windows)" = 1 ] || fail "a refused start opened a window"
[ "$(stat -c %i "$socket")" = "$inode" ] || fail "a refused start took the copy's socket"
second_start "after a refused start"
[ "$(main_windows)" = 1 ] || fail "two main windows after a refused start"
end_copy "$APP_PID"
APP_PID=""
echo "a request too long: refused, said, the copy kept its socket"

# 10. A start while the copy reads a large collection (its memory grows as
# it reads, before its main window shows) waits for it, rather than open a
# second copy.
perl -e 'for my $i (1 .. 16000000) { print "Saying $i, a line long enough to take a while to read\$Source $i*Narrator $i\r\n" }' \
    >"$E2E_TMP/large.dat"
"$exe" --collection "$E2E_TMP/large.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status" 2>/dev/null || echo 0; }
# It holds the name before it reads; then its memory grows by what it has
# read (measured from there: a program built with the sanitizers starts
# large).
for _ in $(seq 600); do [ -S "$socket" ] && break; sleep 0.05; done
[ -S "$socket" ] || fail_with_output "the copy made no socket"
before=$(rss)
for _ in $(seq 600); do [ "$(rss)" -gt $((before + 100000)) ] && break; sleep 0.05; done
[ "$(rss)" -gt $((before + 100000)) ] || fail_with_output "the copy did not start reading its collection"
[ "$(main_windows)" = 0 ] || fail "the large collection was read before the later start: too quick for this test"
rc=0
started=$(date +%s.%N)
timeout 120 "$exe" >"$E2E_TMP/second.txt" 2>&1 || rc=$?
took=$(echo "$(date +%s.%N) - $started" | bc)
[ "$rc" = 0 ] || { cat "$E2E_TMP/second.txt" >&2; fail "a start while the copy read its collection ended with $rc"; }
[ ! -s "$E2E_TMP/second.txt" ] || { cat "$E2E_TMP/second.txt" >&2; fail "a start while the copy read its collection printed something"; }
echo "$took >= 0.3" | bc | grep -q 1 || fail "the later start ended after ${took}s: the copy was not busy when asked"
[ "$(main_windows)" = 1 ] || fail "a start while the copy read its collection left $(main_windows) main windows"
end_copy "$APP_PID"
APP_PID=""
rm -f "$E2E_TMP/large.dat"
echo "a start while the copy read a large collection waited ${took}s for it"

# 11. Another local user made the private folder first (no runtime folder):
# it is not used, the user is told, and the program runs.
if [ "$(id -u)" != 0 ]; then
    echo "SKIP: another user's folder: run as root to make a second local user"
else
    account="quenrith-e2e-$$"
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$account" \
        || fail "could not make the account $account"
    trap 'userdel "$account" 2>/dev/null || true; e2e_cleanup' EXIT
    shared="$E2E_TMP/shared-tmp"
    mkdir -p "$shared"
    chmod 1777 "$shared"
    chmod o+x "$E2E_TMP"
    planted="$shared/quenrith-$(id -u)"
    setpriv --reuid="$account" --regid="$account" --clear-groups mkdir -m 755 "$planted" \
        || fail "$account could not make $planted"
    env -u XDG_RUNTIME_DIR TMPDIR="$shared" "$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
    APP_PID=$!
    wait_window "Quenrith Version 1.0" 30 >/dev/null || fail_with_output "no window while another user held the folder"
    grep -q "^quenrith: $planted belongs to another user, so the program runs without its check" "$E2E_TMP/out.txt" \
        || fail_with_output "the user was not told why the check is off"
    [ "$(stat -c %U "$planted")" = "$account" ] && [ -z "$(ls -A "$planted")" ] \
        || fail "the other user's folder was changed"
    end_copy "$APP_PID"
    APP_PID=""
    echo "another user's folder: not used, said, the window opened"
fi

echo "PASS: e2e running copy"
