#!/usr/bin/env bash
# The Collection menu and Show Arabic Text with real right-clicks, Shift+F10
# and key presses in a real X server: what the clipboard then holds, what a screen
# reader reads from the text box (AT-SPI), what is stored, and that the
# choice outlasts a restart while --collection wins for one run.
# Usage: e2e_collections.sh <quenrith executable> <clipboard reader>

set -euo pipefail

source "$(dirname "$0")/private_bus.sh"

source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
clip=$(readlink -f "$2")
start_x
a11y_bus_start

# The program in a folder of its own with both collections, artificial.
mkdir -p "$E2E_TMP/prog"
cp "$exe" "$E2E_TMP/prog/quenrith"
numbered_tips 3 >"$E2E_TMP/prog/hadith.dat"
for i in 1 2 3; do printf 'قول %s$مصدر %s*راو %s\r\n' "$i" "$i" "$i"; done >"$E2E_TMP/prog/hadith-ar.dat"
for i in 1 2; do printf 'Own %s$Own source*Own narrator\r\n' "$i"; done >"$E2E_TMP/own.dat"
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=1 FirstTime=False 'Show Hadith At Startup=0' \
    >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"

# What a screen reader hears: the notifications shown, with the labels in
# them, and the focus moving, recorded as they arrive from the start (the
# program asks at its start what is listened to).
"$py" -B - "$E2E_TMP/heard.txt" <<'EOF' &
import sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

Atspi.init()
out = open(sys.argv[1], "w", encoding="utf-8")

def heard(event):
    try:
        tell(event)
    except GLib.Error:  # an object gone meanwhile (a menu closed)
        pass

def tell(event):
    src = event.source
    if not event.detail1 or event.type.startswith("object:property-change"):
        return
    if event.type.startswith("object:state-changed:focused"):
        out.write(f"focused|{src.get_role_name()}|{src.get_name()}\n")
        out.flush()
        return
    if src.get_role() != Atspi.Role.NOTIFICATION:
        return
    labels = [src.get_child_at_index(i) for i in range(src.get_child_count())]
    said = "|".join(l.get_name() for l in labels if l is not None and l.get_role() == Atspi.Role.LABEL)
    out.write(f"{src.get_role_name()}|" + said.replace("\n", "/") + "\n")
    out.flush()

listener = Atspi.EventListener.new(heard)
listener.register("object:state-changed:showing")
listener.register("object:state-changed:focused")
# As a screen reader does: the names cached here are renewed when they change.
listener.register("object:property-change:accessible-name")
out.write("listening\n")
out.flush()
GLib.timeout_add_seconds(200, Atspi.event_quit)
Atspi.event_main()
EOF
listener=$!
trap 'kill "$listener" 2>/dev/null || true; e2e_cleanup' EXIT # not waited for on a failure
for _ in $(seq 100); do grep -q listening "$E2E_TMP/heard.txt" 2>/dev/null && break; sleep 0.1; done

main=""
start_program() {
    cd "$E2E_TMP/work"
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$E2E_TMP/prog/quenrith" "$@" >"$E2E_TMP/out.txt" 2>&1 &
    APP_PID=$!
    main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
    focus_window "$main"
}
close_program() {
    press Escape # OK: the position is stored
    wait_exit 30
}

# The tip as Ctrl+Shift+C puts it on the clipboard.
expect_copied() {
    local got
    press ctrl+shift+c
    got=$(timeout 20 "$clip") || fail "the clipboard could not be read"
    [ "$got" = "$(printf '%b' "$1")" ] || fail "after $2 the clipboard holds '$got', expected '$(printf '%b' "$1")'"
}

# A right-click on the window's picture, then the menu's access keys.
menu() {
    window_geometry "$main"
    xdotool mousemove $((X + 40)) $((Y + 40)) click 3
    sleep 0.8
    press "$@"
}

# What a screen reader reads from the text box.
spoken() {
    "$py" -B - "$(dirname "$0")" <<'EOF'
import sys, time
sys.path.insert(0, sys.argv[1])
from a11y_tree import Atspi, walk

deadline = time.monotonic() + 30
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        for acc in walk(app):
            if acc.get_role() == Atspi.Role.TEXT and acc.get_name() == "Hadith":
                text = Atspi.Text.get_text(acc, 0, Atspi.Text.get_character_count(acc))
                # Each paragraph with the language a reader speaks it in.
                out, offset = [], 0
                while offset < len(text):
                    run = Atspi.Text.get_attribute_run(acc, offset, False)
                    attrs, end = run[0], run[2]
                    if end <= offset:
                        sys.exit(f"no attribute run at {offset}")
                    part = text[offset:end].strip("\n")
                    if part:
                        out.append(f"[{attrs.get('language', '?')}] {part}")
                    offset = end
                sys.stdout.write("\n".join(out))
                sys.exit(0)
    time.sleep(0.3)
sys.exit("no text box named 'Hadith' on the accessibility bus")
EOF
}

start_program
expect_copied 'Saying 2\nNarrated by Narrator 2 (Source 2)' "the start"

menu o a # Collection > Arabic
expect_copied 'قول 2\nNarrated by راو 2 (مصدر 2)' "Collection > Arabic"
[ "$(setting Collection)" = Arabic ] || fail "Collection is '$(setting Collection)' after choosing the Arabic"

# Collection > Your Own File...: the file typed into the real file dialog.
menu o o
dialog=$(wait_window "Choose a Collection" 30) || fail_with_output "no file dialog"
focus_window "$dialog"
xdotool type --delay 20 "$E2E_TMP/own.dat"
press Return
wait_gone "Choose a Collection" 30 || fail "the file dialog stayed"
focus_window "$main"
expect_copied 'Own 2\nNarrated by Own narrator (Own source)' "Collection > Your Own File..."
[ "$(setting Collection)" = "$E2E_TMP/own.dat" ] || fail "Collection is '$(setting Collection)' after choosing own.dat"

menu o e # Collection > English
expect_copied 'Saying 2\nNarrated by Narrator 2 (Source 2)' "Collection > English"
[ "$(setting Collection)" = English ] || fail "Collection is '$(setting Collection)' after choosing the English"

# From the keyboard alone: Shift+F10 is the Menu key.
press shift+F10
sleep 0.8
press t # Show Arabic Text
expect_copied 'قول 2\nSaying 2\nNarrated by Narrator 2 (Source 2)' "Show Arabic Text"
[ "$(setting 'Show%20Arabic%20Text')" = True ] || fail "Show Arabic Text stored as '$(setting 'Show%20Arabic%20Text')'"
read_out=$(spoken) || fail "the text box could not be read: $read_out"
# Each saying in its language, then the source as the last paragraph.
[ "$read_out" = "$(printf '[ar] قول 2\n[en] Saying 2\n[en] Source 2')" ] || fail "a screen reader reads '$read_out'"
echo "a screen reader reads: $read_out"
before=$(wc -l <"$E2E_TMP/heard.txt")
press alt+n
expect_copied 'قول 3\nSaying 3\nNarrated by Narrator 3 (Source 3)' "Next with both shown"
# A notification is shown with the new saying, the Arabic first, then its
# narrator and source (e2e_screen_reader hears Orca speak it).
told='notification|قول 3//Saying 3/Narrated by Narrator 3 (Source 3)'
for _ in $(seq 100); do grep -qxF "$told" "$E2E_TMP/heard.txt" && break; sleep 0.1; done
grep -xF "$told" "$E2E_TMP/heard.txt" || fail_with_output "after Next a screen reader heard: $(cat "$E2E_TMP/heard.txt")"
# An access key moves no focus.
moved=$(tail -n +"$((before + 1))" "$E2E_TMP/heard.txt" | grep '^focused|' || true)
[ -z "$moved" ] || fail "Alt+N moved the focus: $moved"
# F1 opens the help, which names the menu's entries.
press F1
help=$(wait_window "Help!" 30) || fail_with_output "F1 opened no help window"
focus_window "$help"
press Tab space # its OK
wait_gone "Help!" 30 || fail "the help window stayed"
focus_window "$main"
close_program

# The choices outlast the run: both again, from tip 1 after 3.
start_program
expect_copied 'قول 1\nSaying 1\nNarrated by Narrator 1 (Source 1)' "a restart"
close_program

# A file named on the command line wins for that run only.
start_program --collection "$E2E_TMP/own.dat"
press ctrl+shift+c
got=$(timeout 20 "$clip") || fail "the clipboard could not be read"
[[ "$got" == Own\ [12]$'\n'"Narrated by Own narrator (Own source)" ]] || fail "with --collection the clipboard holds '$got'"
close_program
[ "$(setting Collection)" = English ] || fail "--collection changed the stored Collection to '$(setting Collection)'"
kill "$listener" 2>/dev/null || true
echo "PASS: e2e collections"
