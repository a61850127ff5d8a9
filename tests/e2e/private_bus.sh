# shellcheck shell=bash
# Sourced first by the tests that read the program through AT-SPI: the
# script runs again inside a session bus of its own, and a11y_bus_start
# (after start_x) starts the accessibility bus on it. The accessibility bus
# that the session bus starts keeps its socket in the runtime folder (else
# under ~/.cache): a private folder here, so that two such tests never share
# one and the user's home is left alone.
if [ -z "${QUENRITH_E2E_PRIVATE_BUS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session missing" >&2; exit 1; }
    export QUENRITH_E2E_PRIVATE_BUS=1
    bus_dir=$(mktemp -d "${TMPDIR:-/tmp}/quenrith-bus.XXXXXX")
    chmod 700 "$bus_dir"
    rc=0
    XDG_RUNTIME_DIR="$bus_dir" HOME="$bus_dir" dbus-run-session -- bash "$0" "$@" || rc=$?
    rm -rf "$bus_dir"
    exit "$rc"
fi

# Debian's Python, where python3-gi lives, whatever python3 is first on PATH.
py=/usr/bin/python3
[ -x "$py" ] || py=python3

# Asking for the accessibility bus starts it (at-spi-bus-launcher, then the
# registry); both end with the session bus.
a11y_bus_start() {
    [ -x /usr/libexec/at-spi-bus-launcher ] || fail "at-spi-bus-launcher missing (package at-spi2-core)"
    "$py" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null \
        || fail "python3-gi with gir1.2-atspi-2.0 missing"
    local _
    for _ in $(seq 100); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
            >/dev/null 2>&1 && return 0
        sleep 0.1
    done
}
