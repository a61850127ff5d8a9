#!/usr/bin/env bash
# Builds Quenrith and starts it with the sample collection beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target quenrith

# On its first run the program registers itself to start at every login, as
# it is meant to; someone only trying it is told once, when the window has
# closed, what was made and how to undo it. The entry is named after the
# executable and kept where the program keeps it (README, "Where things are kept").
config=${HOME:-}/.config
case "${XDG_CONFIG_HOME:-}" in /*) config=$XDG_CONFIG_HOME ;; esac
entry=$config/autostart/quenrith.desktop
had_entry=no
if [ -e "$entry" ] || [ -L "$entry" ]; then had_entry=yes; fi

status=0
build/app/quenrith "$@" || status=$?

if [ "$had_entry" = no ] && [ -f "$entry" ] && grep -qx 'X-Quenrith-Autostart=true' "$entry"; then
    echo
    echo "Quenrith registered itself to start at every login (it does so on its first run):"
    echo "    $entry"
    echo "  which starts $(readlink -f build/app/quenrith)."
    echo "To undo it, untick \"Load when windows starts\" in the program's Options window and"
    echo "press its OK, or remove that file."
fi
exit "$status"
