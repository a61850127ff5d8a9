# shellcheck shell=bash
# Waiting for the program's windows by their exact title, on the X server
# in DISPLAY, and for the program ($APP_PID) to end. Sourced by the
# end-to-end tests, which define fail.

# Waits until a window with this exact title is mapped; prints its id.
wait_window() {
    local title=$1 timeout=${2:-20} id
    for _ in $(seq $((timeout * 10))); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        sleep 0.1
    done
    return 1
}

# Waits until no window with this title is mapped any more.
wait_gone() {
    local title=$1 timeout=${2:-10}
    for _ in $(seq $((timeout * 10))); do
        xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}

# Waits for the program to end and checks it ended cleanly.
wait_exit() {
    local timeout=${1:-10}
    for _ in $(seq $((timeout * 10))); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program is still running"
    local rc=0
    wait "$APP_PID" || rc=$?
    APP_PID=""
    [ "$rc" -eq 0 ] || fail "the program exited with $rc"
}

# Whether display :$1 answers and is served by our own Xvfb ($2). Two runs
# may pick the same display number at once; the one whose server could not
# start would otherwise carry on with the other's, and lose it when that run
# ends.
x_server_ready() {
    local num=$1 pid=$2
    [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$num-lock")" = "$pid" ] || return 1
    DISPLAY=":$num" xdotool getdisplaygeometry >/dev/null 2>&1
}
