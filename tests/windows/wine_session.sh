# shellcheck shell=bash
# A Wine folder and an X server of their own for the Windows tests, both
# removed at the end. Sourced by scripts/windows.sh and the Windows test
# scripts, each of which sets -euo pipefail itself first; a script that
# finds WINEPREFIX and DISPLAY set uses those.

source "$(dirname "${BASH_SOURCE[0]}")/../common/x_windows.sh"

# Quiet, and no offer to download Mono or Gecko, which nothing here uses.
# Wine's menu builder is off: it would copy every Start menu shortcut the
# installer makes (and file types) into the user's own desktop menu.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset QT_QPA_PLATFORM

WINE_SESSION_TMP=""
WINE_XVFB_PID=""
WINE_WM_PID=""
# The caller's HOME and XDG folders, put back when the session ends.
WINE_SESSION_SAVED=()

wine_session_stop() {
    [ -n "$WINE_SESSION_TMP" ] || return 0
    wineserver -k 2>/dev/null || true
    [ -n "$WINE_WM_PID" ] && kill "$WINE_WM_PID" 2>/dev/null || true
    [ -n "$WINE_XVFB_PID" ] && kill "$WINE_XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WINE_SESSION_TMP"
    WINE_SESSION_TMP=""
    local saved
    for saved in "${WINE_SESSION_SAVED[@]}"; do
        case "$saved" in
        *=*) export "${saved?}" ;;
        *) unset "$saved" ;;
        esac
    done
    WINE_SESSION_SAVED=()
}

wine_session_start() {
    if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] && [ -d "$WINEPREFIX/drive_c" ]; then
        return 0
    fi
    WINE_SESSION_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quenrith-wine.XXXXXX")
    trap wine_session_stop EXIT
    export WINEPREFIX="$WINE_SESSION_TMP/prefix"
    # Wine links the Windows user folders (Desktop, Documents and so on) to
    # the home's, and its helpers write under the home: a home of its own,
    # so that nothing reaches the user's.
    local var
    WINE_SESSION_SAVED=()
    for var in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
        if [ -n "${!var+set}" ]; then WINE_SESSION_SAVED+=("$var=${!var}"); else WINE_SESSION_SAVED+=("$var"); fi
    done
    export HOME="$WINE_SESSION_TMP/home"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
    mkdir -p "$HOME"
    local num
    for _ in $(seq 20); do
        num=$((200 + RANDOM % 800))
        [ -e "/tmp/.X$num-lock" ] || [ -e "/tmp/.X11-unix/X$num" ] && continue
        # -noreset: see tests/common/x_session.sh.
        Xvfb ":$num" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        WINE_XVFB_PID=$!
        export DISPLAY=":$num"
        for _ in $(seq 100); do
            x_server_ready "$num" "$WINE_XVFB_PID" && break 2
            kill -0 "$WINE_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$WINE_XVFB_PID" 2>/dev/null || true
        WINE_XVFB_PID=""
    done
    [ -n "$WINE_XVFB_PID" ] || { echo "Xvfb did not start" >&2; return 1; }
    # A window manager, as on a desktop: Wine hands activation and focus to
    # it, and without one a window's activation can take many seconds.
    openbox >/dev/null 2>&1 &
    WINE_WM_PID=$!
    # The fonts a Windows program finds: Windows' own (Wine's stand-ins)
    # and the ones it brings, not this machine's, which Wine would
    # otherwise offer through fontconfig; a face the program ships (Amiri)
    # would then be there whether it is loaded or not.
    mkdir -p "$WINE_SESSION_TMP/no-fonts"
    printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
        "$WINE_SESSION_TMP/no-fonts" "$WINE_SESSION_TMP/fontconfig-cache" >"$WINE_SESSION_TMP/fonts.conf"
    WINE_SESSION_SAVED+=("FONTCONFIG_FILE${FONTCONFIG_FILE+=$FONTCONFIG_FILE}")
    export FONTCONFIG_FILE="$WINE_SESSION_TMP/fonts.conf"
    echo "Setting up a Wine folder in $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    # Debian's Wine looks for its own fonts (Tahoma for the windows' text,
    # Marlett for the title bar buttons; package fonts-wine) in a folder
    # they are not installed in: put them where Windows keeps its fonts.
    if [ -d /usr/share/wine/fonts ]; then
        cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
    fi
    wine_server_up
}

# One server for the whole run, rather than one per program, with Wine's
# own services started now: a service inherits the output of the program
# that starts it, and would keep a test's output open after it has ended.
wine_server_up() {
    wineserver -p
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# The value of a registry value as `reg query` prints it; empty when absent.
reg_value() {
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' \
        | sed -n "s/^ *$2 *REG_SZ *//Ip" | head -n1
}
reg_has() { wine reg query "$1" /v "$2" >/dev/null 2>&1; }
