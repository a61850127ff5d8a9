#!/usr/bin/env bash
# The real quenrith.exe under Wine, driven with real input in an X server:
# the first run registers through the real registry editor, the options
# live in the registry, the collection is found beside the program (also
# in a drive root) and read in the system's code page, and a hidden or
# system file or a folder of that name counts as missing.
# Terminal options print into the console that started the program, and
# from Explorer a mistake is shown in a message box.
# Usage: e2e_wine.sh <quenrith.exe> <console_probe.exe>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1")
probe=$(readlink -f "$2")
source "$here/wine_session.sh"
source "$here/../common/x_windows.sh"
wine_session_start
# A command that fails outside a check ends the run: say which.
trap 'echo "FAIL: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR

C=$WINEPREFIX/drive_c
OPTIONS='HKCU\Software\quenrith\quenrith\Options'
RUN='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
USER_RUN='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
APP_PID=""

fail() {
    echo "FAIL: $*" >&2
    [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
    exit 1
}


press() { xdotool key --delay 100 "$@"; sleep 0.4; }

# Starts the program from a Windows path, in a Unix working folder.
start_app() {
    local workdir=$1 program=$2
    (cd "$workdir" && exec wine "$program") >"$WINE_CASE/out.txt" 2>&1 &
    APP_PID=$!
}

# What the main window's text box holds, copied with real Ctrl+A, Ctrl+C.
# The focus starts on the picture; Tab moves it to the text box.
# Wine takes the X clipboard over some time after the copy, later still on
# a busy machine; until then there is nothing to read, so keep looking.
copied_tip() {
    local id=$1 text=""
    xdotool windowfocus --sync "$id"
    sleep 0.3
    printf '' | xclip -selection clipboard
    press Tab ctrl+a ctrl+c
    for _ in $(seq 100); do
        text=$(xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)
        [ -n "$text" ] && break
        sleep 0.1
    done
    printf '%s\n' "$text"
}

# Clicks a control given in twips; the window is scaled alike both ways.
# xwininfo gives the client area's place on screen also when a window
# manager has framed it.
click_twips() {
    local id=$1 width_twips=$2 x=$3 y=$4 X Y WIDTH
    X=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
    Y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
    WIDTH=$(xwininfo -id "$id" | sed -n 's/.*Width: *//p')
    xdotool mousemove $((X + x * WIDTH / width_twips)) $((Y + y * WIDTH / width_twips)) sleep 0.2 click 1
    sleep 0.5
}

# Closes the main window with Esc (OK) and waits for the program to end.
close_with_esc() {
    local id=$1
    xdotool windowfocus --sync "$id"
    press Escape
    wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
    wait_exit 30
}

# The registry editor runs beside the windows: its import shows within
# moments. Waits until the Run value is $1 (true) or gives up (false).
run_value_becomes() {
    for _ in $(seq 100); do
        [ "$(reg_value "$RUN" Quenrith)" = "$1" ] && return 0
        sleep 0.2
    done
    return 1
}

# What Wine tells the X server of a window's Windows styles: the title-bar
# parts it draws (the Motif decorations word: 0x10 the system menu, 0x20
# minimise, 0x40 maximise), its icon, and whether it keeps off the task bar.
decorations() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= *[^,]*, *[^,]*, *\([^,]*\),.*/\1/p'; }
has_icon() { xprop -id "$1" _NET_WM_ICON | grep -q 'Icon ('; }
icon_bytes() { xprop -id "$1" _NET_WM_ICON | md5sum; }
skips_taskbar() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }

# The splash: the program's window before the main one. It has no caption
# of its own; Windows names it after the program for the task bar.
wait_splash() {
    local id name
    for _ in $(seq 600); do
        for id in $(xdotool search --onlyvisible --classname quenrith.exe 2>/dev/null); do
            name=$(xdotool getwindowname "$id" 2>/dev/null)
            [ "$name" = "Quenrith Version 1.0" ] && return 1
            { [ -z "$name" ] || [ "$name" = quenrith ]; } && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# The main window did not come: say what there was instead.
no_main_window() {
    echo "The program's output:" >&2
    cat "$WINE_CASE/out.txt" >&2
    kill -0 "$APP_PID" 2>/dev/null && echo "It is still running." >&2
    echo "Windows on the screen:" >&2
    local id
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        echo "  $id '$(xdotool getwindowname "$id" 2>/dev/null)' $(xprop -id "$id" WM_CLASS 2>/dev/null | sed 's/.*= //')" >&2
    done
    fail "no main window"
}

new_case() {
    echo "--- $1"
    WINE_CASE=$(mktemp -d "$WINEPREFIX/case.XXXXXX")
}

# A collection of three tips, CR LF.
printf 'First saying$Source one*Narrator one\r\nSecond saying$Source two*Narrator two\r\nThird saying$Source three*Narrator three\r\n' >"$WINEPREFIX/three.dat"
sayings=$'First saying\nSecond saying\nThird saying'
# What the text box holds for each: the saying, then its source as the last
# paragraph.
shown_tips=($'First saying\n\nSource one' $'Second saying\n\nSource two' $'Third saying\n\nSource three')
is_shown_tip() {
    local t
    for t in "${shown_tips[@]}"; do [ "$1" = "$t" ] && return 0; done
    return 1
}

# A first run: no options and no Run values from whatever ran before.
wine reg delete 'HKCU\Software\quenrith' /f >/dev/null 2>&1 || true
wine reg delete "$RUN" /v Quenrith /f >/dev/null 2>&1 || true
wine reg delete "$USER_RUN" /v Quenrith /f >/dev/null 2>&1 || true
mkdir -p "$C/Apps/Q" "$C/Work"
cp "$exe" "$C/Apps/Q/quenrith.exe"
cp "$WINEPREFIX/three.dat" "$C/Apps/Q/hadith.dat"

new_case "first run from another folder: splash, main window, Regtemp.reg and the Run value name the program itself"
start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
splash=$(wait_splash) || { cat "$WINE_CASE/out.txt"; fail "no splash"; }
# No title bar, so nothing shows an icon or a caption of its own.
[ $(( $(decorations "$splash") & 0x78 )) -eq 0 ] \
    || fail "the splash has a title bar (decorations $(decorations "$splash"))"
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
# C:\Work holds no quenrith.exe: the entry names the program where it is.
expected=$(printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"Quenrith"="C:\\\\Apps\\\\Q\\\\quenrith.exe"\r\n\r\n' | od -An -tx1)
[ "$(od -An -tx1 <"$C/Work/Regtemp.reg")" = "$expected" ] || fail "Regtemp.reg differs: $(cat -A "$C/Work/Regtemp.reg")"
run_value_becomes 'C:\Apps\Q\quenrith.exe' || fail "the Run value is '$(reg_value "$RUN" Quenrith)'"
reg_has "$USER_RUN" Quenrith && fail "the import took, yet the user's Run key got a value too"
tip=$(copied_tip "$main")
is_shown_tip "$tip" || fail "the text box shows '$tip'"
close_with_esc "$main"
[ "$(reg_value "$OPTIONS" FirstTime)" = False ] || fail "FirstTime is '$(reg_value "$OPTIONS" FirstTime)'"

new_case "options, about and help: how Windows draws them; the unchecked box blanks the Run value"
start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
# "Options" at 4830, 810 (1215 x 375) in a 6075-twip window.
click_twips "$main" 6075 5437 997
opts=$(wait_window "Quenrith options" 30) || fail "the options window did not open"
has_icon "$main" || fail "the main window has no icon"
# No system menu, and so no icon in its title bar, and no buttons there.
[ $(( $(decorations "$opts") & 0x70 )) -eq 0 ] \
    || fail "the options window has title-bar buttons or menu (decorations $(decorations "$opts"))"
# "Load when windows starts": 120, 240 inside the frame at 120, 120; then
# "OK, Insh'Allah!" at 4095, 165 (1035 x 555), in a 5295-twip window.
click_twips "$opts" 5295 400 487
click_twips "$opts" 5295 4612 442
wait_gone "Quenrith options" 30 || fail "OK did not close the options window"
[ "$(reg_value "$OPTIONS" 'Show Hadith At Startup')" = 0 ] || fail "the box was not saved unchecked"
run_value_becomes "" || fail "the Run value is '$(reg_value "$RUN" Quenrith)', not blank"
reg_has "$RUN" Quenrith || fail "the Run value is gone rather than blanked"

# "About " at 4830, 1185 and "Help!" at 4830, 1560 (1215 x 375).
click_twips "$main" 6075 5437 1372
about=$(wait_window "About Quenrith!" 30) || fail "the about window did not open"
skips_taskbar "$about" || fail "the about window is in the task bar"
xdotool windowfocus --sync "$about"
press Return
wait_gone "About Quenrith!" 30 || fail "Enter did not close the about window"
click_twips "$main" 6075 5437 1747
help=$(wait_window "Help!" 30) || fail "the help window did not open"
has_icon "$help" || fail "the help window has no icon"
[ "$(icon_bytes "$help")" != "$(icon_bytes "$main")" ] || fail "the help window shows the program icon"
# Its OK at 2760, 3765 (990 x 390) in a 6660-twip window.
click_twips "$help" 6660 3255 3960
wait_gone "Help!" 30 || fail "OK did not close the help window"
close_with_esc "$main"

new_case "keys in any letter case: in order from START 1 shows the second tip"
wine reg add "$OPTIONS" /v oRDER /d True /f >/dev/null
wine reg add "$OPTIONS" /v random /d False /f >/dev/null
wine reg add "$OPTIONS" /v START /d 1 /f >/dev/null
start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
[ "$(copied_tip "$main")" = $'Second saying\n\nSource two' ] || fail "the in-order start did not show the second tip"
close_with_esc "$main"
[ "$(reg_value "$OPTIONS" Start)" = 2 ] || fail "Start is '$(reg_value "$OPTIONS" Start)', expected 2"
wine reg add "$OPTIONS" /v oRDER /d False /f >/dev/null
wine reg add "$OPTIONS" /v random /d True /f >/dev/null

new_case "a drive root: C:\\\\hadith.dat is found, and C:\\ as the working folder registers"
cp "$exe" "$C/quenrith.exe"
cp "$WINEPREFIX/three.dat" "$C/hadith.dat"
# A first run again, with start at login wanted (the options case above
# turned it off, and then the first run does not register).
wine reg add "$OPTIONS" /v FirstTime /d True /f >/dev/null
wine reg add "$OPTIONS" /v 'Show Hadith At Startup' /d 1 /f >/dev/null
start_app "$C" 'C:\quenrith.exe'
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
tip=$(copied_tip "$main")
is_shown_tip "$tip" || fail "from C:\\ the text box shows '$tip'"
# The working folder C:\ keeps its backslash, so the value holds two.
expected=$(printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"Quenrith"="C:\\\\\\\\quenrith.exe"\r\n\r\n' | od -An -tx1)
[ "$(od -An -tx1 <"$C/Regtemp.reg")" = "$expected" ] || fail "Regtemp.reg in C:\\ differs: $(cat -A "$C/Regtemp.reg")"
run_value_becomes 'C:\\quenrith.exe' || fail "the Run value is '$(reg_value "$RUN" Quenrith)'"
close_with_esc "$main"
rm -f "$C/quenrith.exe" "$C/hadith.dat" "$C/Regtemp.reg"

new_case "a second start brings the running copy forward and ends; one naming a collection switches it"
start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
printf 'Other 1$S1*N1\r\nOther 2$S2*N2\r\nOther 3$S3*N3\r\n' >"$C/Work/other.dat"
for args in "" "--collection other.dat"; do
    started=$(date +%s)
    rc=0
    # shellcheck disable=SC2086 # the arguments, split as given
    (cd "$C/Work" && timeout 60 wine 'C:\Apps\Q\quenrith.exe' $args) >"$WINE_CASE/second.txt" 2>&1 || rc=$?
    [ "$rc" = 0 ] || { cat "$WINE_CASE/second.txt" >&2; fail "a second start ($args) ended with $rc"; }
    [ "$(xdotool search --onlyvisible --name '^Quenrith Version 1.0$' | wc -l)" = 1 ] \
        || fail "a second start ($args) opened a window of its own"
    echo "second start ($args) ended after $(( $(date +%s) - started ))s"
done
tip=$(copied_tip "$main")
case "$tip" in
$'Other 1\n\nS1' | $'Other 2\n\nS2' | $'Other 3\n\nS3') ;;
*) fail "the running copy shows '$tip', not a tip of other.dat" ;;
esac
kill -0 "$APP_PID" || fail "the first copy ended"
# A request longer than the copy takes (a 20,000-character path) is
# refused: the start says so and ends with 1, and the copy still answers.
long="C:\\$(head -c 20000 /dev/zero | tr '\0' a)"
rc=0
(cd "$C/Work" && timeout 60 wine 'C:\Apps\Q\quenrith.exe' --collection "$long") >"$WINE_CASE/refused.txt" 2>&1 || rc=$?
[ "$rc" = 1 ] || { head -c 500 "$WINE_CASE/refused.txt" >&2; fail "a start with a 20,000-character path ended with $rc"; }
grep -q "could not take what this start asked of it" "$WINE_CASE/refused.txt" \
    || { head -c 500 "$WINE_CASE/refused.txt" >&2; fail "the refused start did not say why"; }
rc=0
(cd "$C/Work" && timeout 60 wine 'C:\Apps\Q\quenrith.exe') >"$WINE_CASE/second.txt" 2>&1 || rc=$?
[ "$rc" = 0 ] || { cat "$WINE_CASE/second.txt" >&2; fail "a start after a refused one ended with $rc"; }
[ "$(xdotool search --onlyvisible --name '^Quenrith Version 1.0$' | wc -l)" = 1 ] \
    || fail "a refused start, or the one after it, opened a window of its own"
echo "a request too long: refused and said; the copy still answers"
# Closed, and started again at once: the copy on its way out hands over
# rather than claim the start.
old=$APP_PID
xdotool windowfocus --sync "$main"
press Escape
start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
for _ in $(seq 300); do xdotool getwindowname "$main" >/dev/null 2>&1 || break; sleep 0.1; done
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
rc=0
wait "$old" || rc=$?
[ "$rc" = 0 ] || fail "the closed copy ended with $rc"
close_with_esc "$main"
rm -f "$C/Work/other.dat"

# From a console: what the program prints stands in that console. The
# probe's console needs a terminal under Wine, so it gets one (script).
cp "$probe" "$C/Work/console_probe.exe"
from_console() { # <what> <expected exit code> <arguments...>
    local what=$1 want=$2 rc=0
    shift 2
    rm -f "$C/Work/console.txt"
    (cd "$C/Work" && timeout 60 script -qec "$(printf '%q ' wine console_probe.exe console.txt console \
        'C:\Apps\Q\quenrith.exe' "$@")" /dev/null) </dev/null >"$WINE_CASE/script.txt" 2>&1 || rc=$?
    [ "$rc" = "$want" ] || { cat "$WINE_CASE/script.txt" >&2; fail "$what: ended with $rc, expected $want"; }
    [ -f "$C/Work/console.txt" ] || fail "$what: the probe wrote nothing"
    tr -d '\r' <"$C/Work/console.txt"
}
new_case "from a console: --version, --print and an option error are printed there"
out=$(from_console "--version" 0 --version)
grep -qx 'quenrith [0-9.]*' <<<"$out" || fail "--version: the console shows '$out'"
out=$(from_console "--print" 0 --print --collection 'C:\Apps\Q\hadith.dat')
grep -qxF "$(head -n1 <<<"$out")" <<<"$sayings" \
    && [[ "$(sed -n 2p <<<"$out")" =~ ^Narrated\ by\ Narrator\ ([a-z]+)\ \(Source\ ([a-z]+)\)$ ]] \
    || fail "--print: the console shows '$out'"
# Printed as UTF-8, shown as such whatever the console's own code page.
printf '\xd9\x82\xd9\x88\xd9\x84 1$\xd9\x85\xd8\xb5\xd8\xaf\xd8\xb1 1*\xd8\xb1\xd8\xa7\xd9\x88\xd9\x8a 1\r\n' \
    >"$C/Work/arabic.dat"
out=$(from_console "--print of an Arabic collection" 0 --print --collection 'C:\Work\arabic.dat')
grep -qxF 'قول 1' <<<"$out" && grep -qxF 'Narrated by راوي 1 (مصدر 1)' <<<"$out" \
    || fail "Arabic: the console shows '$out'"
rm -f "$C/Work/arabic.dat"
out=$(from_console "--print --bogus" 1 --print --bogus)
grep -qxF "quenrith: Unknown option 'bogus'." <<<"$out" && grep -qxF "Try 'quenrith --help'." <<<"$out" \
    || fail "an option error: the console shows '$out'"

new_case "from Explorer: an option error in a message box; a stray argument told, and the window opens"
rc=0
(cd "$C/Work" && timeout 60 wine console_probe.exe boxes.txt explorer 'C:\Apps\Q\quenrith.exe' --print --bogus) \
    >"$WINE_CASE/probe.txt" 2>&1 || rc=$?
[ "$rc" = 1 ] || { cat "$WINE_CASE/probe.txt" >&2; fail "an option error from Explorer ended with $rc"; }
boxes=$(tr -d '\r' <"$C/Work/boxes.txt")
[ "$(head -n1 <<<"$boxes")" = Quenrith ] && grep -qxF "quenrith: Unknown option 'bogus'." <<<"$boxes" \
    || fail "no message box told the option error: '$boxes'"
(cd "$C/Work" && exec wine console_probe.exe boxes.txt explorer 'C:\Apps\Q\quenrith.exe' /s) \
    >"$WINE_CASE/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
close_with_esc "$main"
boxes=$(tr -d '\r' <"$C/Work/boxes.txt")
grep -qx "quenrith: Unexpected argument '/s'.*It is ignored." <<<"$boxes" \
    || fail "the stray argument was not told in a message box: '$boxes'"
rm -f "$C/Work/console_probe.exe" "$C/Work/console.txt" "$C/Work/boxes.txt"

not_found='That the hadith.dat file was not found? '
for kind in hidden system folder; do
    new_case "a $kind hadith.dat counts as missing"
    rm -rf "$C/Apps/Q/hadith.dat"
    case $kind in
        hidden) cp "$WINEPREFIX/three.dat" "$C/Apps/Q/hadith.dat"; wine attrib +h 'C:\Apps\Q\hadith.dat' ;;
        system) cp "$WINEPREFIX/three.dat" "$C/Apps/Q/hadith.dat"; wine attrib +s 'C:\Apps\Q\hadith.dat' ;;
        folder) mkdir "$C/Apps/Q/hadith.dat" ;;
    esac
    start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
    main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
    tip=$(copied_tip "$main")
    [ "$(head -n1 <<<"$tip")" = "$not_found" ] || fail "a $kind file: the text box shows '$tip'"
    close_with_esc "$main"
done
rm -rf "$C/Apps/Q/hadith.dat"

new_case "not UTF-8: read in the system's code page (1256 under an Arabic locale)"
# "Peace" in Arabic, in Windows-1256, then its source and narrator.
printf '\xc7\xe1\xd3\xe1\xc7\xe3$Source*Narrator\r\n' >"$C/Apps/Q/hadith.dat"
locales=$WINEPREFIX/locales
mkdir -p "$locales"
localedef -i ar_EG -f UTF-8 "$locales/ar_EG.UTF-8" 2>/dev/null || true
# The Wine server takes its code page from the first program's locale.
wineserver -k; wineserver -w
(
    # (bash itself cannot load that private locale, and would say so)
    { export LOCPATH=$locales LANG=ar_EG.UTF-8 LC_ALL=ar_EG.UTF-8; } 2>/dev/null
    wine_server_up
    start_app "$C/Work" 'C:\Apps\Q\quenrith.exe'
    main=$(wait_window "Quenrith Version 1.0" 90) || no_main_window
    tip=$(copied_tip "$main")
    [ "$tip" = $'السلام\n\nSource' ] || fail "the 1256 file shows '$tip' ($(printf %s "$tip" | od -An -tx1 | head -n1))"
    close_with_esc "$main"
    wineserver -k
)
wineserver -w
wine_server_up

echo "PASS: quenrith.exe under Wine"
