#!/usr/bin/env bash
# What a screen reader speaks: Orca itself, with speech-dispatcher, against
# the real program in a private X server and session bus, driven with real
# key presses. What is spoken is what speech-dispatcher hands its
# synthesizer, written to a file; no sound device is needed. Orca's debug
# record (what it sent to speech, and why) is shown on a failure.
# - Alt+N, Space and Enter on Next Hadith speak the new saying, then its
#   narrator and source, and the focus stays on the button; so do
#   Alt+Left and Alt+Right, and a later start naming a collection;
# - Tab through the main window and the options window speaks each
#   control's name, role, state and value;
# - the options' OK speaks the saying chosen there, after the focus.
# Skipped (77) only where Orca is not installed (scripts/deps.sh installs it).
# Usage: e2e_screen_reader.sh <quenrith executable>

set -euo pipefail

if ! command -v orca >/dev/null || ! /usr/bin/python3 -c 'import orca.debug' 2>/dev/null; then
    echo "SKIP: Orca is not installed (package orca, see scripts/deps.sh)"
    exit 77
fi

source "$(dirname "$0")/private_bus.sh"

source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1")
command -v speech-dispatcher >/dev/null || fail "speech-dispatcher is not installed"
start_x
a11y_bus_start

# The program in a folder of its own, with a collection whose lines are known.
mkdir -p "$E2E_TMP/prog"
cp "$exe" "$E2E_TMP/prog/quenrith"
numbered_tips 9 \
    >"$E2E_TMP/prog/hadith.dat"
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=1 FirstTime=False 'Show Hadith At Startup=0' \
    >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"

# Speech-dispatcher of our own, on a socket in the private runtime folder
# (where Orca's client looks for it), with no sound device: its synthesizer
# writes each text it is given to $spoken, and its sound goes to libao's
# null driver.
SPEECHD_PID=""
ORCA_PID=""
# Ends a process of ours: asked first, then made to (Orca caught in
# starting its speech does not answer the asking).
stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    local _
    for _ in $(seq 50); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
}
cleanup_reader() {
    stop "$ORCA_PID"
    stop "$SPEECHD_PID"
    e2e_cleanup
}
trap cleanup_reader EXIT
spoken="$E2E_TMP/spoken.txt"
: >"$spoken"
speechd="$E2E_TMP/speechd"
mkdir -p "$XDG_RUNTIME_DIR/speech-dispatcher" "$speechd/log" "$speechd/modules"
echo "default_driver=null" >"$HOME/.libao"
cat >"$speechd/speechd.conf" <<'EOF'
AudioOutputMethod "libao"
AddModule "record" "sd_generic" "record.conf"
DefaultModule record
EOF
cat >"$speechd/modules/record.conf" <<EOF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >>'$spoken'"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "en"
EOF
speech-dispatcher --run-single --timeout 0 --config-dir "$speechd" --log-dir "$speechd/log" \
    --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" >"$E2E_TMP/speechd.txt" 2>&1 &
SPEECHD_PID=$!
# Orca would try to start one of its own while the socket is missing.
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] && break
    kill -0 "$SPEECHD_PID" 2>/dev/null || { cat "$speechd"/log/* >&2; fail "speech-dispatcher did not start"; }
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" ] || fail "speech-dispatcher made no socket"

# Orca, its preferences in a scratch folder (its defaults: key echo on),
# its debug record (what it sends to speech, and why) kept for a failure.
orca_debug="$E2E_TMP/orca-debug.txt"
mkdir -p "$E2E_TMP/orca-prefs"
/usr/bin/python3 -B "$here/run_orca.py" "$orca_debug" "$E2E_TMP/orca-prefs" >"$E2E_TMP/orca.txt" 2>&1 &
ORCA_PID=$!

# What speech-dispatcher was given to speak after line $1 of its record.
spoken_since() { tail -n +"$(($1 + 1))" "$spoken"; }
mark() { wc -l <"$spoken"; }
# Whether what was spoken after line $1 holds the texts $2... in this order.
heard_in_order() {
    local from=$1
    shift
    spoken_since "$from" | /usr/bin/python3 -c '
import sys
heard = sys.stdin.read()
at = 0
for want in sys.argv[1:]:
    at = heard.find(want, at)
    if at < 0:
        sys.exit(1)
    at += len(want)
' "$@"
}
# Orca's own account of what it sent to speech, for a failure.
orca_said() {
    echo "--- Orca sent to speech (its last 15 utterances):" >&2
    grep -a "SPEECH OUTPUT" "$orca_debug" 2>/dev/null | tail -n 15 >&2
    echo "--- Orca's output:" >&2
    tail -n 20 "$E2E_TMP/orca.txt" >&2
}
# Waits until the texts $2... were spoken, in this order, after line $1 of
# the record. $what names the step.
expect_heard() {
    local from=$1
    shift
    local _
    for _ in $(seq 150); do
        heard_in_order "$from" "$@" && return 0
        sleep 0.1
    done
    echo "--- spoken after $what:" >&2
    spoken_since "$from" >&2
    orca_said
    fail_with_output "after $what the screen reader did not say, in this order: $(printf "'%s' " "$@")"
}
# Fails when text $2 was spoken after line $1 of the record.
expect_not_heard() {
    if spoken_since "$1" | grep -qF -- "$2"; then
        echo "--- spoken after $what:" >&2
        spoken_since "$1" >&2
        fail "after $what the screen reader said '$2'"
    fi
}

what="its start"
expect_heard 0 "Screen reader on."

cd "$E2E_TMP/work"
at=$(mark)
"$E2E_TMP/prog/quenrith" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 60) || fail_with_output "the main window did not appear"
focus_window "$main"
what="the start"
expect_heard "$at" "Quenrith Version 1.0 frame" "Quenrith image" "Saying 2" "Narrated by Narrator 2 (Source 2)"

# Alt+N, wherever the focus is (here the picture): the new saying, and the
# focus stays.
at=$(mark)
press alt+n
what="Alt+N"
expect_heard "$at" "Saying 3" "Narrated by Narrator 3 (Source 3)"
expect_not_heard "$at" "image"

# Tab to Next Hadith, each control said with its role and state.
at=$(mark)
press Tab
what="Tab to the saying"
expect_heard "$at" "Hadith read only text" "Saying 3"
at=$(mark)
press Tab
what="Tab to Options"
expect_heard "$at" "Options push button"
at=$(mark)
press Tab
what="Tab to About"
expect_heard "$at" "About push button"
at=$(mark)
press Tab
what="Tab to Next Hadith"
expect_heard "$at" "Next Hadith push button"

# Space, then Enter, on the button: each speaks the next saying, and the
# focus stays there: Enter presses it again, not OK.
at=$(mark)
press space
what="Space on Next Hadith"
expect_heard "$at" "Saying 4" "Narrated by Narrator 4 (Source 4)"
at=$(mark)
press Return
what="Enter on Next Hadith"
expect_heard "$at" "Saying 5" "Narrated by Narrator 5 (Source 5)"
expect_not_heard "$at" "button"
kill -0 "$APP_PID" 2>/dev/null || fail_with_output "Enter on Next Hadith closed the program"
# Back and Forward, on the same button.
at=$(mark)
press alt+Left
what="Alt+Left"
expect_heard "$at" "Saying 4" "Narrated by Narrator 4 (Source 4)"
at=$(mark)
press alt+Right
what="Alt+Right"
expect_heard "$at" "Saying 5" "Narrated by Narrator 5 (Source 5)"
expect_not_heard "$at" "button"
at=$(mark)
press Tab
what="Tab after Next Hadith"
expect_heard "$at" "OK push button"
at=$(mark)
press Tab
what="Tab to Help!"
expect_heard "$at" "Help! push button"

# The options window: Shift+Tab back to Options, and Space.
for _ in 1 2 3; do press shift+Tab; done
at=$(mark)
press shift+Tab
what="Shift+Tab to Options"
expect_heard "$at" "Options push button"
at=$(mark)
press space
what="Options"
wait_window "Quenrith options" 30 >/dev/null || fail_with_output "the options window did not open"
expect_heard "$at" "Quenrith options dialog" "Load when windows starts check box" "not checked"
at=$(mark)
press Tab
what="Tab to the options' OK"
expect_heard "$at" "OK, Insh'Allah! push button"
at=$(mark)
press Tab
what="Tab to the random order"
expect_heard "$at" "Hadith Seek panel" "Show Hadiths Randomly" "not selected radio button"
at=$(mark)
press Tab
what="Tab to the start number"
expect_heard "$at" "Start from hadith 1 spin button"
at=$(mark)
press Tab
what="Tab to One more"
expect_heard "$at" "One more push button"
press space
press space
at=$(mark)
press Tab
what="Tab to One less"
expect_heard "$at" "One less push button"
press shift+Tab
at=$(mark)
press shift+Tab
what="Shift+Tab back to the start number"
expect_heard "$at" "Start from hadith 3 spin button"
# Down from one way to the other, the chosen one said as selected.
at=$(mark)
press shift+Tab
what="Shift+Tab back to the random order"
expect_heard "$at" "Show Hadiths Randomly." "not selected radio button"
at=$(mark)
press Down
what="Down to the order"
expect_heard "$at" "Show hadiths in order starting from hadith number."$'\n'"selected radio button"

# The options' OK: the window closes, the focus is said, then tip 3.
for _ in 1 2 3 4; do press Tab; done
at=$(mark)
press Tab
what="Tab round to the options' OK"
expect_heard "$at" "OK, Insh'Allah! push button"
at=$(mark)
press space
what="the options' OK"
wait_gone "Quenrith options" 30 || fail "the options window stayed"
focus_window "$main" # as a window manager does
expect_heard "$at" "Quenrith Version 1.0 frame" "Options push button" "Saying 3" "Narrated by Narrator 3 (Source 3)"

# A later start naming another collection: the window shows the tip with
# the same number from it, and speaks it.
for i in 1 2 3 4; do printf 'Other %s$Book %s*Teller %s\r\n' "$i" "$i" "$i"; done >"$E2E_TMP/other.dat"
at=$(mark)
timeout 30 "$E2E_TMP/prog/quenrith" --collection "$E2E_TMP/other.dat" >"$E2E_TMP/second.txt" 2>&1 \
    || { cat "$E2E_TMP/second.txt" >&2; fail "the later start failed"; }
what="a later start"
expect_heard "$at" "Other 3" "Narrated by Teller 3 (Book 3)"

press Escape # OK
wait_exit 30
echo "PASS: e2e screen reader"
