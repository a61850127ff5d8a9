#!/usr/bin/env bash
# The options window driven with a real mouse and keyboard: open it from the
# main window, choose the in-order option, press "+" three times and OK; the
# main window follows at once and the choice is stored.
# Usage: e2e_options.sh <quenrith executable>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
exe=$(readlink -f "$1")

start_x
cd "$E2E_TMP/work"
"$exe" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!

main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
focus_window "$main"

# The main window's "Options" button: 4830, 810, 1215 x 375 in a 6075-twip window.
click_twips "$main" 6075 5437 997
opts=$(wait_window "Quenrith options" 30) || fail_with_output "the options window did not open"
focus_window "$opts"

# "Show Hadiths in Oder Starting from Hadith #" at 240, 1320 (3495 x 375), and
# "+" at 4200, 1320 (255 x 255), in a 5295-twip window.
click_twips "$opts" 5295 900 1507
for _ in 1 2 3; do click_twips "$opts" 5295 4327 1447; done
# "OK, Insh'Allah!" at 4095, 165 (1035 x 555).
click_twips "$opts" 5295 4612 442
wait_gone "Quenrith options" 30 || fail_with_output "OK did not close the options window"

[ "$(setting Order)" = "True" ] || fail "Order is '$(setting Order)', expected True"
[ "$(setting Random)" = "False" ] || fail "Random is '$(setting Random)', expected False"
[ "$(setting Start)" = "4" ] || fail "Start is '$(setting Start)', expected 4"
[ "$(setting 'Show%20Hadith%20At%20Startup')" = "1" ] || fail "the start-at-login box was not saved checked"

# Tip 4 is on screen now; Next shows 5, and closing stores the tip shown.
focus_window "$main"
press alt+n
press Escape
wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
wait_exit 30
[ "$(setting Start)" = "5" ] || fail "Start is '$(setting Start)' after closing, expected 5"
[ "$(setting FirstTime)" = "False" ] || fail "FirstTime is '$(setting FirstTime)', expected False"

echo "PASS: e2e options window"
