#!/usr/bin/env bash
# Screenshots of quenrith.exe under Wine, in Wine's own desktop window so
# that Wine draws the title bars, icons and buttons as Windows does.
# Usage: screenshots.sh <quenrith.exe> <output folder>
# Writes windows-splash.png, windows-main.png, windows-options.png,
# windows-about.png and windows-help.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
source "$here/wine_session.sh"
wine_session_start

C=$WINEPREFIX/drive_c
mkdir -p "$C/Apps/Q"
cp "$exe" "$C/Apps/Q/quenrith.exe"
cp "$here/../../resources/hadith.dat" "$C/Apps/Q/hadith.dat"
# Not registered: a screenshot run has nothing to do with start-up.
wine reg add 'HKCU\Software\quenrith\quenrith\Options' /v FirstTime /d False /f >/dev/null

# The Wine desktop's own window, title bar and all.
shot() {
    sleep "${2:-1.5}"
    local id
    id=$(xdotool search --name 'quenrith - Wine desktop' | head -n1)
    import -window "${id:-root}" "$out/$1"
    echo "$out/$1"
}
keys() { xdotool key --delay 150 "$@"; }
(cd "$C/Apps/Q" && exec wine explorer /desktop=quenrith,760x520 'C:\Apps\Q\quenrith.exe') >/dev/null 2>&1 &
desktop_pid=$!
shot windows-splash.png 1.5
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
kill "$desktop_pid" 2>/dev/null || true
