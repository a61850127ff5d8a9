#!/usr/bin/env bash
# Screenshots of quenrith.exe under Wine, in Wine's own desktop window so
# that Wine draws the title bars, icons and buttons as Windows does.
# Usage: screenshots.sh <quenrith.exe> <output folder>
# Writes windows-splash.png, windows-main.png, windows-options.png,
# windows-about.png, windows-help.png and windows-main-arabic.png (the
# Arabic collection, in the Amiri face shipped beside the program).
# Fails on a picture of one colour (nothing drawn) and on an Arabic text
# box with no letters in it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
face=$(dirname "$exe")/Amiri-Regular.ttf
command -v import >/dev/null || { echo "import (imagemagick) missing" >&2; exit 1; }
[ -f "$face" ] || { echo "No $face beside the program (the build copies it there)" >&2; exit 1; }
source "$here/wine_session.sh"
wine_session_start

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

C=$WINEPREFIX/drive_c
OPTIONS='HKCU\Software\quenrith\quenrith\Options'
mkdir -p "$C/Apps/Q"
# As shipped: the program, both collections and the Arabic face together.
cp "$exe" "$C/Apps/Q/quenrith.exe"
cp "$here/../../resources/hadith.dat" "$here/../../resources/hadith-ar.dat" "$face" "$C/Apps/Q/"
# Not registered: a screenshot run has nothing to do with start-up. The
# first hadith, in order, every time.
wine reg add "$OPTIONS" /v FirstTime /d False /f >/dev/null
wine reg add "$OPTIONS" /v Order /d True /f >/dev/null
wine reg add "$OPTIONS" /v Random /d False /f >/dev/null
wine reg add "$OPTIONS" /v Start /d 0 /f >/dev/null
# Text smoothed as Windows draws it by default (ClearType): Wine draws it
# unsmoothed, and Tahoma loses the thin stems of its small letters.
wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 2 /f >/dev/null
wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 2 /f >/dev/null
wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingOrientation /t REG_DWORD /d 1 /f >/dev/null

DESKTOP=quenrith
desktop_id=""
desktop_pid=""

colours() { identify -format '%k' "$1"; }

# The Wine desktop's own window, title bar and all. A picture of a handful
# of colours is an empty desktop: nothing of the program was drawn.
shot() {
    sleep "${2:-1.5}"
    import -window "$desktop_id" "$out/$1"
    local n
    n=$(colours "$out/$1")
    [ "$n" -ge 16 ] || fail "$1 has $n colours: the program's windows are not in it"
    echo "$out/$1 ($n colours)"
}
keys() { xdotool key --delay 150 "$@"; }

start_desktop() {
    (cd "$C/Apps/Q" && exec wine explorer /desktop=$DESKTOP,760x520 'C:\Apps\Q\quenrith.exe') >/dev/null 2>&1 &
    desktop_pid=$!
    desktop_id=""
    for _ in $(seq 300); do
        desktop_id=$(xdotool search --onlyvisible --name "^$DESKTOP - Wine desktop\$" 2>/dev/null | head -n1 || true)
        [ -n "$desktop_id" ] && return 0
        sleep 0.1
    done
    fail "Wine's desktop window did not appear"
}
stop_desktop() {
    kill "$desktop_pid" 2>/dev/null || true
    wait "$desktop_pid" 2>/dev/null || true
    # The program and the desktop end with the Wine server's programs.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wine_server_up
}

# The splash shows for about three seconds, from a moment that depends on
# how fast Wine starts: the first picture with the program in it is the
# splash (the main window comes seconds later).
start_desktop
splash=""
for _ in $(seq 200); do
    import -window "$desktop_id" "$out/windows-splash.png" 2>/dev/null || true
    if [ -s "$out/windows-splash.png" ] && [ "$(colours "$out/windows-splash.png")" -ge 16 ]; then
        # Once more, a moment later: the first may be caught half drawn.
        shot windows-splash.png 0.3
        splash=yes
        break
    fi
    sleep 0.1
done
[ -n "$splash" ] || fail "the splash was not seen"
# Generous waits: a key sent before its window is up goes to another.
shot windows-main.png 10
# From the first focus (the picture): the text box, then Options.
keys Tab Tab space
shot windows-options.png 4
# Its OK (the box is first, OK next); the focus goes back to Options,
# then About is one further.
keys Tab space
sleep 4
keys Tab space
shot windows-about.png 4
keys Return
sleep 3
# From About: Next, OK, then Help!.
keys Tab Tab Tab space
shot windows-help.png 4
stop_desktop

# The program keeps its place: the first hadith again.
wine reg add "$OPTIONS" /v Start /d 0 /f >/dev/null
wine reg add "$OPTIONS" /v Collection /d Arabic /f >/dev/null
start_desktop
shot windows-main-arabic.png 12
stop_desktop

# The inside of the main window's text box, which Wine's desktop shows
# centred: the letters drawn in it are its dark pixels (the Arabic's thin
# strokes are grey at their edges); a blank box has none, and the first
# hadith in either language fills several lines.
dark_pixels() {
    convert "$1" -crop 240x150+167+206 +repage -colorspace Gray -threshold 75% -negate \
        -format '%[fx:round(mean*w*h)]' info:
}
for f in windows-main.png windows-main-arabic.png; do
    n=$(dark_pixels "$out/$f")
    echo "$f: $n dark pixels in the text box"
    [ "$n" -ge 1000 ] || fail "$f: the text box holds no drawn text ($n dark pixels)"
done
