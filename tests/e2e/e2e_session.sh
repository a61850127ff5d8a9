#!/usr/bin/env bash
# The end of a session, with the real program: SIGTERM, SIGHUP and SIGINT
# with the main window up close it the normal way (exit code 0, the tip
# shown stored), unless the one who started it ignored that signal
# (nohup), also when it was started with its error output closed
# and has a warning to give, the X server going away ends it without a crash and
# without a save (a tip shown is not stored until the window unloads), and
# without any display the program says so plainly and exits with an error
# code instead of aborting.
# Usage: e2e_session.sh <quenrith executable>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
export LC_ALL=C.UTF-8

# A copy in a folder of its own with ten numbered tips (it reads beside itself).
mkdir -p "$E2E_TMP/prog"
cp "$exe" "$E2E_TMP/prog/quenrith"
numbered_tips 10 >"$E2E_TMP/prog/hadith.dat"
conf="$XDG_CONFIG_HOME/quenrith/quenrith.conf"
APP_OUT="$E2E_TMP/out.txt"

# In order from tip 3: tip 4 is shown first, Next shows 5.
start_at_tip_5() {
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 FirstTime=False >"$conf"
    (cd "$E2E_TMP/work" && exec "$E2E_TMP/prog/quenrith") >"$APP_OUT" 2>&1 &
    APP_PID=$!
    main=$(wait_window "Quenrith Version 1.0" 60) || fail_with_output "the main window did not appear"
    focus_window "$main"
    press alt+n
}

start_x
for sig in TERM HUP INT; do
    start_at_tip_5
    kill -s "$sig" "$APP_PID"
    wait_exit 20 || fail_with_output "SIG$sig"
    [ "$(setting Start)" = 5 ] || fail "SIG$sig: Start is '$(setting Start)', expected 5"
    [ ! -s "$APP_OUT" ] || fail_with_output "SIG$sig: unexpected output"
    echo "PASS SIG$sig: exit 0, Start=5"
done

# A signal its starter ignores stays ignored: under nohup a hang-up, after
# trap '' INT an interrupt, leaves the window up; SIGTERM still closes it.
for how in "nohup:HUP" "trap:INT"; do
    sig=${how#*:}
    mkdir -p "$(dirname "$conf")"
    write_options Order=True Random=False Start=3 FirstTime=False >"$conf"
    if [ "${how%%:*}" = nohup ]; then
        (cd "$E2E_TMP/work" && exec nohup "$E2E_TMP/prog/quenrith") >"$APP_OUT" 2>&1 &
    else
        (cd "$E2E_TMP/work" && trap '' INT && exec "$E2E_TMP/prog/quenrith") >"$APP_OUT" 2>&1 &
    fi
    APP_PID=$!
    main=$(wait_window "Quenrith Version 1.0" 60) || fail_with_output "$how: the main window did not appear"
    kill -s "$sig" "$APP_PID"
    sleep 1
    kill -0 "$APP_PID" 2>/dev/null || fail_with_output "$how: SIG$sig ended the program"
    xdotool search --onlyvisible --name "^Quenrith Version 1.0\$" >/dev/null \
        || fail_with_output "$how: SIG$sig closed the window"
    kill -s TERM "$APP_PID"
    wait_exit 20 || fail_with_output "$how: SIGTERM"
    echo "PASS $how: SIG$sig ignored as at the start, SIGTERM still closes"
done

# Started with the error output closed, as some launchers do, and with a
# warning to give (start at login cannot be set up): the warning must not
# go into whatever took the stream's place, such as the X connection.
: >"$XDG_CONFIG_HOME/autostart"
write_options Order=True Random=False Start=3 >"$conf"
(cd "$E2E_TMP/work" && exec "$E2E_TMP/prog/quenrith" 2>&-) &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 60) || fail_with_output "stderr closed: the main window did not appear"
focus_window "$main"
press alt+n
kill -s TERM "$APP_PID"
wait_exit 20
[ "$(setting Start)" = 5 ] || fail "stderr closed: Start is '$(setting Start)', expected 5"
echo "PASS stderr closed: window shown, SIGTERM ends it with 0, Start=5"
rm "$XDG_CONFIG_HOME/autostart"

# The display lost: the program cannot close anything, so the position
# stays as stored before the run.
start_at_tip_5
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
for _ in $(seq 200); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && fail "the program still runs without its display"
rc=0; wait "$APP_PID" || rc=$?; APP_PID=""
[ "$rc" -lt 128 ] || fail_with_output "the display lost: the program died of signal $((rc - 128))"
[ "$(setting Start)" = 3 ] || fail "the display lost: Start is '$(setting Start)', expected 3 (as stored)"
echo "PASS display lost: exit $rc, Start=3"

# No display at all.
for how in unset dead; do
    envs=(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
    if [ "$how" = unset ]; then envs+=(-u DISPLAY); else envs+=(DISPLAY=:1999); fi
    rc=0
    (cd "$E2E_TMP/work" && exec "${envs[@]}" "$E2E_TMP/prog/quenrith") >"$APP_OUT" 2>&1 || rc=$?
    [ "$rc" -ne 0 ] && [ "$rc" -lt 128 ] || fail_with_output "no display ($how): exit code $rc"
    grep -q 'needs one to show its windows' "$APP_OUT" || fail_with_output "no display ($how): not said"
    ! grep -qiE 'Reinstalling|core dumped|Aborted' "$APP_OUT" || fail_with_output "no display ($how): Qt's abort"
    echo "PASS no display ($how): exit $rc"
done
echo "PASS: e2e session end"
