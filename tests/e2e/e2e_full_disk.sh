#!/usr/bin/env bash
# The real program on a full disk: HOME and the working folder on a small
# tmpfs that is full. Nothing is replaced by an empty file, nothing is lost,
# and every failed save is said. Mounting needs root: without it the test
# is skipped (exit code 77), never passed.
# Usage: e2e_full_disk.sh <quenrith executable>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
exe=$(readlink -f "$1")
export LC_ALL=C.UTF-8

disk="$E2E_TMP/disk"
mkdir -p "$disk"
if ! mount -t tmpfs -o size=1m tmpfs "$disk" 2>"$E2E_TMP/mount.txt"; then
    echo "SKIP: a small tmpfs could not be mounted (needs root): $(cat "$E2E_TMP/mount.txt")"
    exit 77
fi
trap 'umount -l "$disk" 2>/dev/null; e2e_cleanup' EXIT
mkdir -p "$E2E_TMP/prog"
cp "$exe" "$E2E_TMP/prog/quenrith"
numbered_tips 10 >"$E2E_TMP/prog/hadith.dat"
export HOME="$disk/home" XDG_CONFIG_HOME="$disk/home/.config"
work="$disk/work"
conf="$XDG_CONFIG_HOME/quenrith/quenrith.conf"
entry="$XDG_CONFIG_HOME/autostart/quenrith.desktop"
APP_OUT="$E2E_TMP/out.txt"
mkdir -p "$work" "$(dirname "$conf")" "$(dirname "$entry")"

fill_disk() { cat /dev/zero >"$disk/filler" 2>/dev/null || true; }


# The box that says, as the main window closes, what could not be saved.
close_warning() {
    local box
    box=$(wait_window "Quenrith" 20) || fail_with_output "$1: no box said what could not be saved"
    focus_window "$box"
    press Return
}

run() {
    (cd "$work" && exec "$E2E_TMP/prog/quenrith") >"$APP_OUT" 2>&1 &
    APP_PID=$!
    main=$(wait_window "Quenrith Version 1.0" 60) || fail_with_output "the main window did not appear"
    focus_window "$main"
}

start_x

# The first run on a full disk: no empty entry, no empty Regtemp.reg, no
# empty options; each failure said.
fill_disk
run
press Escape
close_warning "first run"
wait_exit 20 || fail_with_output "first run"
for f in "$conf" "$entry" "$work/Regtemp.reg"; do
    [ ! -e "$f" ] || fail_with_output "first run: $f was made on a full disk ($(stat -c %s "$f") bytes)"
done
grep -q '^quenrith: could not register to start at login: .*No space left on device' "$APP_OUT" \
    || fail_with_output "first run: the failed registration was not said"
grep -q '^quenrith: could not save the options: .*No space left on device' "$APP_OUT" \
    || fail_with_output "first run: the failed save was not said"
echo "PASS first run on a full disk: nothing written, failures said"

# Options that exist: the options window's OK and Esc fail to save; the
# options window says so and stays, its next OK says so again and closes,
# and the file keeps every byte.
rm -f "$disk/filler"
write_options Order=True Random=False Start=3 FirstTime=False Show%20Hadith%20At%20Startup=0 >"$conf"
before=$(sha256sum <"$conf")
fill_disk
run
press alt+n
click_twips "$main" 6075 5437 997        # Options
opts=$(wait_window "Quenrith options" 20) || fail_with_output "the options window did not open"
focus_window "$opts"
click_twips "$opts" 5295 4612 442        # OK, Insh'Allah!
box=$(wait_window "Quenrith" 10) || fail_with_output "no warning after the options window's OK"
focus_window "$box"
press Return
wait_gone "Quenrith" 10 || fail_with_output "the warning did not close"
sleep 0.5
wait_window "Quenrith options" 1 >/dev/null || fail_with_output "the options window closed after a failed save"
focus_window "$opts"
click_twips "$opts" 5295 4612 442        # OK again
box=$(wait_window "Quenrith" 10) || fail_with_output "no warning after the second OK"
focus_window "$box"
press Return
wait_gone "Quenrith options" 20 || fail_with_output "the options window stayed after the second OK"
focus_window "$main"
press Escape
close_warning "second run"
wait_exit 20 || fail_with_output "second run"
[ "$(sha256sum <"$conf")" = "$before" ] || fail "the options file changed on a full disk: $(cat "$conf")"
grep -q '^quenrith: could not save the current hadith number: .*No space left on device' "$APP_OUT" \
    || fail_with_output "the failed position save was not said"
echo "PASS options on a full disk: kept byte for byte, failures said"
echo "PASS: e2e full disk"
