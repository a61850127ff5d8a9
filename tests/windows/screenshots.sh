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

shot() { sleep "${2:-1.5}"; import -window root "$out/$1"; echo "$out/$1"; }
keys() { xdotool key --delay 150 "$@"; }
(cd "$C/Apps/Q" && exec wine explorer /desktop=quenrith,760x520 'C:\Apps\Q\quenrith.exe') >/dev/null 2>&1 &
desktop_pid=$!
shot windows-splash.png 1.5
shot windows-main.png 5
# From the first focus (the picture): the text box, then Options.
keys Tab Tab space
shot windows-options.png
# The options window keeps the focus until its OK is pressed.
keys Tab space
sleep 1
keys Tab Tab Tab space
shot windows-about.png
keys Return
sleep 1
keys shift+Tab space
shot windows-help.png
kill "$desktop_pid" 2>/dev/null || true
