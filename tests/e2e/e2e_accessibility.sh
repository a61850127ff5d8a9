#!/usr/bin/env bash
# What a screen reader gets: the real program in a private X server with a
# private session bus and the AT-SPI registry, its accessibility tree read
# and worked by a11y_tree.py (names, roles, states, texts, values,
# relations, groups, the Press action).
# Usage: e2e_accessibility.sh <quenrith executable>

set -euo pipefail

source "$(dirname "$0")/private_bus.sh"

source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
here=$(cd "$(dirname "$0")" && pwd)
exe=$(readlink -f "$1")
start_x
a11y_bus_start

# The program in a folder of its own, with a collection whose values are known.
mkdir -p "$E2E_TMP/prog"
cp "$exe" "$E2E_TMP/prog/quenrith"
{
    for i in one two three four; do printf 'Saying %s$Book %s*Narrator %s\r\n' "$i" "$i" "$i"; done
    printf 'The fifth saying$Book five, 55*Narrator five\r\n'
    printf 'A saying without marks\r\n'
    printf 'Seventh$Book seven*Narrator seven\r\n'
} >"$E2E_TMP/prog/hadith.dat"
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=4 FirstTime=False \
    >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"

cd "$E2E_TMP/work"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$E2E_TMP/prog/quenrith" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!

"$py" -B "$here/a11y_tree.py" || fail_with_output "the accessibility tree is not what a user sees"
wait_exit 30
[ "$(setting Start)" = "4" ] || fail "Start is '$(setting Start)' after the run, expected 4 (the tip chosen in the options)"
echo "PASS: e2e accessibility"
