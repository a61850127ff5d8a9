#!/usr/bin/env bash
# Screenshots of the main window with the bundled collections, under Xvfb:
# main.png (the English), main-arabic.png (the Arabic collection),
# main-bilingual.png (Show Arabic Text, also at twice the scale and under
# Adwaita-Dark at both scales), main-context-menu.png (the menu
# with its Collection entries) and main-scale2.png (twice the scale); the
# about and help windows opened from their buttons (about.png, help.png);
# and the Arabic collection under the Adwaita-Dark style
# (main-arabic-adwaita-dark.png), where adwaita-qt6 is installed.
# Usage: screenshots.sh <quenrith build folder holding the program and
# both collections> <output folder>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
dir=$(cd "$1" && pwd)
out=$(mkdir -p "$2" && cd "$2" && pwd)
command -v import >/dev/null || fail "import (imagemagick) missing"
start_x

main=""
# Tip 1 in order, no registration, the given extra options.
run() {
    mkdir -p "$XDG_CONFIG_HOME/quenrith"
    { write_options Order=True Random=False Start=0 FirstTime=False 'Show Hadith At Startup=0'; printf '%s' "$1"; } \
        >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"
    shift
    cd "$E2E_TMP/work"
    env "$@" "$dir/quenrith" >"$E2E_TMP/out.txt" 2>&1 &
    APP_PID=$!
    main=$(wait_window "Quenrith Version 1.0" 90) || fail_with_output "the main window did not appear"
    focus_window "$main"
    sleep 1
}
# The main window with a margin of the screen around it, as on a desktop.
shot() {
    window_geometry "$main"
    import -window root -crop "$((WIDTH + 20))x$((HEIGHT + 20))+$((X - 10))+$((Y - 10))" "$out/$1"
    echo "$out/$1"
}
# A click in the middle of the main window's button at these twips (of the
# window's 6075).
click_button() {
    window_geometry "$main"
    xdotool mousemove $((X + $1 * WIDTH / 6075)) $((Y + $2 * WIDTH / 6075)) click 1
}
# Another window alone: a margin would show the main window behind it.
shot_window() {
    import -window "$2" "$out/$1"
    echo "$out/$1"
}
stop() {
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=""
}

run '' QUENRITH_NONE=1
shot main.png
# "About " at 4830, 1185 and "Help!" at 4830, 1560, each 1215 x 375.
click_button 5437 1372
about=$(wait_window "About Quenrith!" 30) || fail_with_output "the about window did not open"
sleep 1
shot_window about.png "$about"
focus_window "$about"
press Escape
wait_gone "About Quenrith!" 30 || fail "the about window stayed"
click_button 5437 1747
help=$(wait_window "Help!" 30) || fail_with_output "the help window did not open"
sleep 1
shot_window help.png "$help"
stop
run $'Collection=Arabic\n' QUENRITH_NONE=1
shot main-arabic.png
stop
run $'Show Arabic Text=True\n' QUENRITH_NONE=1
shot main-bilingual.png
# The menu on the picture, with the Collection entries open.
window_geometry "$main"
xdotool mousemove $((X + 40)) $((Y + 40)) click 3
sleep 1
press o
sleep 1
import -window root -crop "600x420+$((X - 10))+$((Y - 10))" "$out/main-context-menu.png"
echo "$out/main-context-menu.png"
press Escape Escape
stop
run '' QT_SCALE_FACTOR=2
shot main-scale2.png
stop
run $'Show Arabic Text=True\n' QT_SCALE_FACTOR=2
shot main-bilingual-scale2.png
stop
if compgen -G "/usr/lib/*/qt6/plugins/styles/adwaita.so" >/dev/null; then
    run $'Collection=Arabic\n' QT_STYLE_OVERRIDE=adwaita-dark
    shot main-arabic-adwaita-dark.png
    stop
    run $'Show Arabic Text=True\n' QT_STYLE_OVERRIDE=adwaita-dark
    shot main-bilingual-adwaita-dark.png
    stop
    run $'Show Arabic Text=True\n' QT_STYLE_OVERRIDE=adwaita-dark QT_SCALE_FACTOR=2
    shot main-bilingual-adwaita-dark-scale2.png
    stop
else
    echo "adwaita-qt6 is not installed: no main-arabic-adwaita-dark.png"
fi
