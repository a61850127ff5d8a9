#!/usr/bin/env bash
# The Debian package as cpack builds it: its control fields, its files, and
# the program unpacked from it started through its command link in a real X
# server with a scratch HOME and working directory.
# Then lintian: no errors; its warnings are printed.
# Usage: deb_package.sh <cpack> <build dir> <app id> <lintian>
set -euo pipefail
source "$(dirname "$0")/../common/x_session.sh"
source "$(dirname "$0")/../common/fixtures.sh"
cpack=$1 build=$(readlink -f "$2") id=$3 lintian=$4

out="$E2E_TMP/cpack"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$E2E_TMP/cpack.log" 2>&1 \
    || { cat "$E2E_TMP/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $out: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -I "$deb"

field() { dpkg-deb -f "$deb" "$1"; }
# field | what it must match (extended regex)
checks=(
    "Package|^quenrith$"
    "Version|^1\.0\.0$"
    "Architecture|^$(dpkg --print-architecture)$"
    "Maintainer|^Quenrith team <team@quenrith\.example\.org>$"
    "Section|^misc$"
    "Description|^Shows one saying at a time"
    "Depends|(^|, )libqt6core6"
    "Depends|(^|, )libqt6gui6"
    "Depends|(^|, )libqt6widgets6"
    "Depends|(^|, )libqt6svg6"
    "Depends|(^|, )libc6"
    "Depends|(^|, )fonts-hosny-amiri"
)
for row in "${checks[@]}"; do
    name=${row%%|*} pattern=${row#*|}
    value=$(field "$name")
    grep -Eq -- "$pattern" <<<"$value" || fail "$name is '$value', wanted /$pattern/"
done

# Everything installed lands under /usr, the command being a relative link.
dpkg-deb -c "$deb" >"$E2E_TMP/contents.txt"
grep -Eq ' \./usr/bin/quenrith -> \.\./lib/quenrith/quenrith$' "$E2E_TMP/contents.txt" \
    || { cat "$E2E_TMP/contents.txt"; fail "no usr/bin/quenrith link in the package"; }
for path in usr/lib/quenrith/quenrith usr/lib/quenrith/hadith.dat usr/lib/quenrith/hadith-ar.dat \
            "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
            usr/share/icons/hicolor/scalable/apps/quenrith.svg usr/share/icons/hicolor/48x48/apps/quenrith.png; do
    grep -q " \./$path\$" "$E2E_TMP/contents.txt" || fail "$path missing from the package"
done
awk '{ print $6 }' "$E2E_TMP/contents.txt" | grep -v '^\./usr/' | grep -vx '\./' \
    && fail "files outside /usr in the package"

root="$E2E_TMP/root"
dpkg-deb -x "$deb" "$root"

# Continue in order from tip 4: tip 5 can only be reached when the program,
# started through the link, found hadith.dat beside its real self.
start_x
mkdir -p "$XDG_CONFIG_HOME/quenrith"
write_options Order=True Random=False Start=4 >"$XDG_CONFIG_HOME/quenrith/quenrith.conf"
cd "$E2E_TMP/work"
"$root/usr/bin/quenrith" >"$E2E_TMP/out.txt" 2>&1 &
APP_PID=$!
main=$(wait_window "Quenrith Version 1.0" 90) || { cat "$E2E_TMP/out.txt"; fail "the main window did not appear"; }
focus_window "$main"
press Escape
wait_gone "Quenrith Version 1.0" 30 || fail "Esc did not close the main window"
wait_exit 30

conf="$HOME/.config/quenrith/quenrith.conf"
[ -f "$conf" ] || fail "no settings file under the scratch HOME"
[ "$(setting FirstTime)" = "False" ] || { cat "$conf"; fail "FirstTime is '$(setting FirstTime)', expected False"; }
[ "$(setting Start)" = "5" ] || { cat "$conf"; fail "Start is '$(setting Start)': the collection was not read"; }
entry="$XDG_CONFIG_HOME/autostart/quenrith.desktop"
grep -qxF "Exec=\"$(readlink -f "$root/usr/lib/quenrith/quenrith")\"" "$entry" \
    || { cat "$entry"; fail "the autostart entry does not start the unpacked program"; }

# The licence in Debian's machine-readable form, and a changelog.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/quenrith/copyright >"$E2E_TMP/copyright" \
    || fail "no usr/share/doc/quenrith/copyright in the package"
head -n 1 "$E2E_TMP/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    || fail "the copyright file is not in the machine-readable format"

# Errors fail; warnings and the rest are shown.
rc=0
"$lintian" --fail-on error --display-info "$deb" >"$E2E_TMP/lintian.txt" 2>&1 || rc=$?
cat "$E2E_TMP/lintian.txt"
[ $rc -eq 0 ] || fail "lintian found errors in $(basename "$deb")"

echo "PASS: Debian package $(basename "$deb")"
