# shellcheck shell=bash
# Helpers for end-to-end tests: a private X server, a scratch HOME and
# working directory, and waiting for windows. Sourced by the test scripts,
# each of which sets -euo pipefail itself first.

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quenrith-e2e.XXXXXX")
export HOME="$E2E_TMP/home"
export XDG_CONFIG_HOME="$HOME/.config"
# The user's own collection would be read from here: never the real one.
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$E2E_TMP/work"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
XVFB_PID=""
APP_PID=""

e2e_cleanup() {
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Whether the test's X server still runs, and what it printed: a display
# lost in the middle of a test shows as a window that never appears.
x_server_state() {
    [ -n "$XVFB_PID" ] || return 0
    if kill -0 "$XVFB_PID" 2>/dev/null; then
        echo "--- the X server ($DISPLAY) is running" >&2
    else
        echo "--- the X server ($DISPLAY) has ended" >&2
    fi
    [ -s "$E2E_TMP/xvfb.txt" ] && { echo "--- its output:" >&2; tail -n 20 "$E2E_TMP/xvfb.txt" >&2; }
    return 0
}

# Fails with what the program printed and whether it is still running.
# The output is in $APP_OUT, by default $E2E_TMP/out.txt.
fail_with_output() {
    echo "--- program output:" >&2
    cat "${APP_OUT:-$E2E_TMP/out.txt}" >&2 2>/dev/null || true
    if [ -n "$APP_PID" ] && ! kill -0 "$APP_PID" 2>/dev/null; then
        local rc=0
        wait "$APP_PID" || rc=$?
        APP_PID=""
        echo "--- the program had ended with $rc" >&2
    fi
    x_server_state
    fail "$@"
}

# Starts Xvfb on a free display and exports DISPLAY.
start_x() {
    command -v Xvfb >/dev/null || fail "Xvfb is not installed"
    local num
    # A display number of its own, picked at random from a wide range: a
    # server that another test is just shutting down removes its socket
    # file on the way out, and must not take ours with it.
    for _ in $(seq 20); do
        num=$((200 + RANDOM % 800))
        [ -e "/tmp/.X$num-lock" ] || [ -e "/tmp/.X11-unix/X$num" ] && continue
        # -noreset: by default the server resets when its last client goes
        # (the readiness probe, a clipboard reader), and drops a client that
        # connects meanwhile: "could not connect to display", now and then.
        Xvfb ":$num" -screen 0 1024x768x24 -nolisten tcp -noreset >"$E2E_TMP/xvfb.txt" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$num"
        local _
        for _ in $(seq 100); do
            kill -0 "$XVFB_PID" 2>/dev/null || break
            x_server_ready "$num" "$XVFB_PID" && return 0
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    fail "Xvfb did not start"
}

source "$(dirname "${BASH_SOURCE[0]}")/x_windows.sh"

# Real key presses (XTEST) to the focused window.
press() { xdotool key --delay 80 "$@"; sleep 0.3; }

focus_window() { xdotool windowfocus --sync "$1"; sleep 0.2; }

# A window's place and size on the screen, in X, Y, WIDTH and HEIGHT.
# Usage: window_geometry <window id>
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9]+$')"
}

# Clicks a control given in the window's twips: the window is scaled alike in
# both directions, so its width in pixels against its width in twips gives
# the scale. Usage: click_twips <window id> <client width in twips> <x> <y>
click_twips() {
    window_geometry "$1"
    xdotool mousemove $((X + $3 * WIDTH / $2)) $((Y + $4 * WIDTH / $2)) sleep 0.1 click 1
    sleep 0.3
}

# Clicks the main window's "Help!" button, at 4830, 1560 (1215 x 375) in a
# 6075-twip window. Usage: click_help <main window id>
click_help() {
    window_geometry "$1"
    xdotool mousemove $((X + 5437 * WIDTH / 6075)) $((Y + 1747 * WIDTH / 6075)) click 1
}

# The value of a key in the [Options] section of the settings file.
setting() {
    local file="$XDG_CONFIG_HOME/quenrith/quenrith.conf"
    [ -f "$file" ] || return 0
    sed -n "s/^$1=//p" "$file" | head -n1
}
