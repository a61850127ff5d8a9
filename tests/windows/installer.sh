#!/usr/bin/env bash
# The installer under Wine, silently: what it installs, the installed
# program's first run, and what the uninstaller leaves (the user's options,
# nothing else).
# Usage: installer.sh <setup.exe> <portable.zip>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup=$(readlink -f "$1")
zip=$(readlink -f "$2")
source "$here/wine_session.sh"
wine_session_start

fail() { echo "FAIL: $*" >&2; exit 1; }
RUN='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
USER_RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
UNINSTALL='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quenrith'

# A first run: no options and no Run values from whatever ran before.
wine reg delete 'HKCU\Software\quenrith' /f >/dev/null 2>&1 || true
wine reg delete "$RUN" /v Quenrith /f >/dev/null 2>&1 || true
wine reg delete "$USER_RUN" /v Quenrith /f >/dev/null 2>&1 || true

echo "--- the portable zip holds the program, the collection, a README and the licences"
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
for f in quenrith.exe hadith.dat hadith-ar.dat Amiri-Regular.ttf README.txt licenses/LGPL-3.0-only.txt \
         licenses/GPL-3.0-only.txt licenses/qtbase-copyright.txt licenses/LICENSE licenses/hadith-collections.txt \
         licenses/Amiri-OFL.txt; do
    grep -qF " $f " <<<" $listing" || fail "the zip lacks $f: $listing"
done

echo "--- silent install for this user"
# Wine waits for the installer, which does its work before it ends.
wine "$setup" /S
local_app=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
win_dir="$local_app\\Programs\\Quenrith"
dir=$(winepath -u "$win_dir")
for f in quenrith.exe hadith.dat hadith-ar.dat Amiri-Regular.ttf README.txt uninstall.exe licenses/LGPL-3.0-only.txt; do
    [ -f "$dir/$f" ] || fail "not installed: $win_dir\\$f"
done
menu=$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs\\Quenrith.lnk")
[ -f "$menu" ] || fail "no Start menu entry"
[ "$(reg_value "$UNINSTALL" DisplayName)" = Quenrith ] || fail "not listed among the installed programs"

echo "--- the installed program starts from its folder and registers itself"
(cd "$dir" && exec wine "$win_dir\\quenrith.exe") >/dev/null 2>&1 &
pid=$!
for _ in $(seq 900); do
    xdotool search --onlyvisible --name '^Quenrith Version 1.0$' >/dev/null 2>&1 && break
    sleep 0.1
done
main=$(xdotool search --onlyvisible --name '^Quenrith Version 1.0$' | head -n1) || fail "no main window"
[ "$(reg_value "$RUN" Quenrith)" = "$win_dir\\quenrith.exe" ] || fail "Run value '$(reg_value "$RUN" Quenrith)'"
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus --sync "$main"
xdotool key Escape
wait "$pid" || fail "the program did not end cleanly"
[ "$(reg_value 'HKCU\Software\quenrith\quenrith\Options' FirstTime)" = False ] || fail "options not kept"
# Wine's menu builder is off: the Start menu entry made no desktop menu
# entry, icon or desktop link in the session's scratch home (looked at only
# when the session is this script's own, never in the user's home).
if [ -n "$WINE_SESSION_TMP" ]; then
    made=$(cd "$HOME" && find .local/share/applications .local/share/icons .local/share/desktop-directories \
        .config/menus Desktop -mindepth 1 2>/dev/null || true)
    [ -z "$made" ] || fail "Wine's menu builder wrote into the home: $made"
fi
# As if the machine-wide import had not taken.
wine reg add "$USER_RUN" /v Quenrith /d "$win_dir\\quenrith.exe" /f >/dev/null

echo "--- silent uninstall removes what was installed and the Run values, and keeps the options"
# The uninstaller runs a copy of itself from the temporary folder and ends
# at once; the copy is done when the program folder is gone.
wine "$dir/uninstall.exe" /S
for _ in $(seq 300); do [ -e "$dir" ] || break; sleep 0.2; done
sleep 1
[ ! -e "$dir" ] || fail "left behind: $(ls -A "$dir")"
[ ! -e "$menu" ] || fail "the Start menu entry is still there"
reg_has "$RUN" Quenrith && fail "the machine-wide Run value is still there"
reg_has "$USER_RUN" Quenrith && fail "the user's Run value is still there"
reg_has "$UNINSTALL" DisplayName && fail "still listed among the installed programs"
[ "$(reg_value 'HKCU\Software\quenrith\quenrith\Options' FirstTime)" = False ] || fail "the options were removed"

echo "PASS: installer and uninstaller under Wine"
