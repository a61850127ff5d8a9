#!/usr/bin/env bash
# The real program in a real X server: splash, main window, Alt+N, Esc, and
# what it leaves behind. Usage: e2e_main.sh <quenrith executable>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")

start_x
# Continue in order from tip 4 of the sample.
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=4 >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"

cd "$E2E_TMP/work"
"$exe" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!

started=$(date +%s.%N)
main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
waited=$(echo "$(date +%s.%N) - $started" | bc)
echo "main window after ${waited}s"
# The splash waits 2.5 to 3.5 seconds (start-up adds a little).
echo "$waited >= 2.3 && $waited < 20" | bc | grep -q 1 || fail "main window after ${waited}s"

focus_window "$main"
press alt+n
press Escape
wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
wait_exit 30

[ "$(setting FirstTime)" = "False" ] || fail "FirstTime is '$(setting FirstTime)', expected False"
# Tip 5 shown at start, tip 6 after Alt+N: the close stores 6.
[ "$(setting Start)" = "6" ] || fail "Start is '$(setting Start)', expected 6"

# The Windows registry file is for Windows only: the working folder stays
# as it was.
left=$(ls -A "$E2E_TMP/work")
[ -z "$left" ] || fail "the first run left files in the working folder: $left"

# On Linux the first run also asks the desktop to start the program at login.
entry="$XDG_CONFIG_HOME/autostart/quenrith.desktop"
[ -f "$entry" ] || fail "no autostart entry at $entry"
grep -qxF "Exec=\"$exe\"" "$entry" || { cat "$entry"; fail "the autostart entry does not start $exe"; }

echo "PASS: e2e main window"
