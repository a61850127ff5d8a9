#!/usr/bin/env bash
# The windows as a real window manager (openbox) gets them: the splash
# carries no icon of the program's, the options window no icon at all (not
# even the default one openbox writes onto a window that has none) while it
# stays in the task bar, and the options window's Motif hints ask for a
# caption over a sizing border and nothing else, among the functions and
# the decorations both. With
# QUENRITH_SCREENSHOT_DIR set, the screen with the options window open is
# saved there as wm-options.png.
# Usage: e2e_window_manager.sh <quenrith executable>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
exe=$(readlink -f "$1")
command -v openbox >/dev/null || fail "openbox is not installed"
command -v xprop >/dev/null || fail "xprop is not installed (package x11-utils)"

WM_PID=""
wm_cleanup() {
    [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
    e2e_cleanup
}
trap wm_cleanup EXIT

start_x
openbox --sm-disable >"$E2E_TMP/wm.txt" 2>&1 &
WM_PID=$!
# A minute: on a fresh system the first program to use fonts builds their
# cache, and the tests beside this one keep both cores busy.
for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' \
    || { x_server_state; fail "openbox did not start: $(cat "$E2E_TMP/wm.txt")"; }

# The property as xprop prints it, without its name.
prop() { xprop -id "$1" "$2" 2>/dev/null | sed 's/^[^=]*= *//; s/^[^:]*: *//'; }
# The whole icon property into a file (a pipe into head could cut xprop off).
icon() { xprop -id "$1" -notype _NET_WM_ICON >"$E2E_TMP/icon-$2.txt" 2>&1 || true; }
same_icon() { cmp -s "$E2E_TMP/icon-$1.txt" "$E2E_TMP/icon-$2.txt"; }

cd "$E2E_TMP/work"
"$exe" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!

splash=""
for _ in $(seq 200); do
    splash=$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | head -n1 || true)
    [ -n "$splash" ] && break
    sleep 0.05
done
[ -n "$splash" ] || fail_with_output "the splash did not appear"
icon "$splash" splash

main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
icon "$main" main
grep -q '_NET_WM_ICON = ' "$E2E_TMP/icon-main.txt" || fail "the main window has no icon: $(head -c 200 "$E2E_TMP/icon-main.txt")"
! same_icon splash main || fail "the splash carries the program icon"

focus_window "$main"
# Tab to "Options" (after the picture and the text box), Enter presses it.
press Tab Tab Return
opts=$(wait_window "Quenrith options" 30) || fail_with_output "the options window did not open"
sleep 0.5

hints=$(prop "$opts" _MOTIF_WM_HINTS)
echo "options _MOTIF_WM_HINTS: $hints"
echo "options _NET_WM_ALLOWED_ACTIONS: $(prop "$opts" _NET_WM_ALLOWED_ACTIONS)"
# flags: functions and decorations; functions: resize, move; decorations:
# border, resize handles, title (no menu, minimise or maximise).
[ "$(echo "$hints" | tr -d ' ' | cut -d, -f1-3)" = "0x3,0x6,0xe" ] \
    || fail "the options window's Motif hints are '$hints', expected 0x3, 0x6, 0xe"
icon "$opts" options
grep -q '_NET_WM_ICON:  not found' "$E2E_TMP/icon-options.txt" \
    || fail "the options window carries an icon: $(head -n1 "$E2E_TMP/icon-options.txt")"
! prop "$opts" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the options window keeps off the task bar"

if [ -n "${QUENRITH_SCREENSHOT_DIR:-}" ] && command -v import >/dev/null; then
    import -window root "$QUENRITH_SCREENSHOT_DIR/wm-options.png"
fi

# Still works as before: Space on "OK, Insh'Allah!" saves and closes.
focus_window "$opts"
press Tab space
wait_gone "Quenrith options" 30 || fail_with_output "OK did not close the options window"
focus_window "$main"
press Escape
wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
wait_exit 30
echo "PASS: e2e window manager"
