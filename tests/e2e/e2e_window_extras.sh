#!/usr/bin/env bash
# The main window's added keys with real key presses in a real X server:
# back and forward, copy with attribution (read back from the X clipboard),
# text size; then a second start, which brings the running window forward
# and ends, and a start after a crash, which takes the old socket over.
# Usage: e2e_window_extras.sh <quenrith executable> <clipboard reader>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
clip=$(readlink -f "$2")

start_x
# In order from the first tip, from a collection named on the command line.
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=0 >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"
numbered_tips 5 >"$E2E_TMP/five.dat"
socket="$XDG_RUNTIME_DIR/quenrith-${DISPLAY//:/_}"

cd "$E2E_TMP/work"
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
focus_window "$main"

# The tip on screen, as Ctrl+Shift+C puts it on the clipboard.
copied() {
    press ctrl+shift+c
    timeout 20 "$clip" || fail "the clipboard could not be read"
}
expect_tip() {
    local got
    got=$(copied)
    [ "$got" = "$(printf 'Saying %s\nNarrated by Narrator %s (Source %s)' "$1" "$1" "$1")" ] \
        || fail "after $2 the clipboard holds '$got', expected tip $1"
}

expect_tip 1 "the start"
press alt+n alt+n
expect_tip 3 "Next twice"
press alt+Left
expect_tip 2 "Alt+Left"
press BackSpace
expect_tip 1 "Backspace"
press alt+Left
expect_tip 1 "Alt+Left at the first tip"
press alt+Right alt+Right
expect_tip 3 "Alt+Right twice"
press alt+Right
expect_tip 3 "Alt+Right at the last tip"
press alt+Left alt+n
expect_tip 3 "Alt+Left, then Next (in order after tip 2)"
# Tip 3 was already last in the list: Next added nothing, one step back is 2.
press alt+Left
expect_tip 2 "Alt+Left after Next"

# Text size: two steps up, back to the default, one step down.
press ctrl+plus ctrl+plus
up=$(setting 'Text%20Size')
[[ "$up" =~ ^[0-9]+$ ]] || fail "Ctrl+plus stored Text Size '$up'"
press ctrl+0
[ -z "$(setting 'Text%20Size')" ] || fail "Ctrl+0 left Text Size '$(setting 'Text%20Size')'"
press ctrl+minus
down=$(setting 'Text%20Size')
[ "$((up - down))" = 3 ] || fail "Text Size $up after two steps up, $down after one down from the default"
echo "text size: $up after Ctrl+plus twice, $down after Ctrl+0 and Ctrl+minus"

# A second start: the running copy comes forward, the second ends at once
# without a window of its own.
[ -S "$socket" ] || fail "no socket at $socket"
main_on_top() {
    # xwininfo lists the top-level windows from the top down.
    xwininfo -root -children | grep -Eo '^ +0x[0-9a-f]+ "(Quenrith Version 1.0|Help!)"' | head -n1 \
        | grep -q '"Quenrith Version 1.0"'
}
click_help "$main"
help=$(wait_window "Help!" 30) || fail_with_output "the help window did not open"
focus_window "$help"
main_on_top && fail "the help window did not open above the main window"
started=$(date +%s.%N)
rc=0; timeout 30 "$exe" >"$E2E_TMP/second.txt" 2>&1 || rc=$?
took=$(echo "$(date +%s.%N) - $started" | bc)
[ "$rc" = 0 ] || { cat "$E2E_TMP/second.txt"; fail "the second start ended with $rc"; }
[ ! -s "$E2E_TMP/second.txt" ] || { cat "$E2E_TMP/second.txt"; fail "the second start printed something"; }
echo "second start ended after ${took}s"
echo "$took < 5" | bc | grep -q 1 || fail "the second start took ${took}s"
[ "$(xdotool search --onlyvisible --name '^Quenrith Version 1.0$' | wc -l)" = 1 ] || fail "two main windows"
# Raised above the help window. (With no window manager here the X server
# keeps the focus where xdotool put it, since the program's last event is
# older than that; under a desktop the window manager decides.)
for _ in $(seq 50); do main_on_top && break; sleep 0.1; done
main_on_top || { xwininfo -root -children >&2; fail "the main window was not brought forward"; }
kill -0 "$APP_PID" || fail "the first copy ended"

# A crash leaves the socket behind; the next start takes it over.
kill -9 "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=""
[ -S "$socket" ] || fail "the crashed copy's socket is gone (nothing to take over)"
wait_gone "Quenrith Version 1.0" 30 || fail "the crashed copy's window is still there"
# The new copy goes on in order after the stored position (the crashed
# copy never unloaded, so it stored none), in five tips.
last=$(setting Start)
"$exe" --collection "$E2E_TMP/five.dat" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "no main window after a crash: the stale socket was not taken over"
rc=0; timeout 30 "$exe" >"$E2E_TMP/second.txt" 2>&1 || rc=$?
[ "$rc" = 0 ] || fail "a second start after the takeover ended with $rc"
[ "$(xdotool search --onlyvisible --name '^Quenrith Version 1.0$' | wc -l)" = 1 ] || fail "two main windows after the takeover"

focus_window "$main"
expect_tip $(( last % 5 + 1 )) "the restart after tip $last"
press Escape
wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
wait_exit 30
[ ! -e "$socket" ] || fail "the socket is left after a clean exit"

echo "PASS: e2e window extras"
