#!/usr/bin/env bash
# tst_contrast under the GTK platform theme (qt6-gtk-platformtheme) with
# GTK's dark Adwaita: the windows as a GNOME desktop with a dark theme
# shows them. GTK needs an X display, so a private Xvfb is started; the
# windows are still drawn off screen, as in every other run of the test.
# Usage: gtk_dark.sh <tst_contrast> [its arguments...]
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
test=$(realpath "$1")
shift
start_x
cd "$E2E_TMP/work"
# NO_AT_BRIDGE: GTK looks for no accessibility bus, which this run has not.
QT_QPA_PLATFORM=offscreen QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark NO_AT_BRIDGE=1 \
    "$test" "$@"
