#!/usr/bin/env bash
# Cross-builds quenrith.exe for 64-bit Windows on Debian/Ubuntu, and its
# tests, into build-windows/.
#
#   scripts/windows.sh          Qt (once), then quenrith.exe, its tests, the zip and the installer
#   scripts/windows.sh qt       only the Windows Qt
#   scripts/windows.sh test     the above, then every Windows test under Wine
#
# Qt for Windows is built once from Debian's own source package of the Qt
# the host has (qt6-base, static, only the parts Quenrith uses) and kept in
# $QUENRITH_WINDOWS_CACHE (default ~/.cache/quenrith/windows), under a name
# made of the version and the build options; a later run reuses it. Two
# runs at once take turns at the cache: the second waits while the first
# fetches or builds Qt there. The machine's apt configuration is left alone:
# the source lines live in a private apt folder inside the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
stage=${1:-all}
source scripts/deps.sh
deps_install build test windows

jobs=$(nproc 2>/dev/null || echo 2)
toolchain=$root/packaging/windows/mingw-w64-x86_64.cmake
cache=${QUENRITH_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quenrith/windows}
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The build machine's Qt, whose tools (moc, rcc) the Windows builds run.
qt_host=(-DQT_HOST_PATH=/usr "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$multiarch/cmake")

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//')
qt_base_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_ssl=OFF -DFEATURE_schannel=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    # Debian's source leaves out the Wintab headers.
    -DFEATURE_tabletevent=OFF
)
qt_patches=("$root"/packaging/windows/qtbase-*.patch)
qt_key=$( { echo "$qt_version"; printf '%s\n' "${qt_base_options[@]}"; cat "$toolchain" "${qt_patches[@]}"; } \
          | sha256sum | cut -c1-12)
qt_prefix=$cache/qt-$qt_version-$qt_key

apt_private() {
    local dir=$cache/apt
    local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$dir/sources.list.d"
                -o Dir::State::Lists="$dir/lists" -o Dir::Cache::Archives="$dir/archives"
                -o APT::Sandbox::User=root -q)
    if [ ! -e "$dir/lists/updated" ]; then
        mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/archives/partial"
        # The machine's own archives, as source lines.
        local f
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -e "$f" ] || continue
            sed 's/^Types:.*/Types: deb-src/' "$f" > "$dir/sources.list.d/$(basename "$f")"
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$dir/sources.list.d/sources.list"
        fi
        apt-get "${opts[@]}" update
        touch "$dir/lists/updated"
    fi
    apt-get "${opts[@]}" "$@"
}

# The folder a source package was unpacked into, if it was.
qt_source_dir() {
    local dir
    for dir in "$cache/src/$1-$qt_version"*/; do
        [ -d "$dir" ] && { echo "$dir"; return 0; }
    done
    return 1
}

# Fetches and unpacks one Debian source package (Debian's patches applied).
qt_source() {
    local pkg=$1 src=$cache/src
    local version
    version=$(dpkg-query -W -f='${Version}' "$2")
    mkdir -p "$src"
    if ! qt_source_dir "$pkg" >/dev/null; then
        (cd "$src" && apt_private source "$pkg=$version") >&2
        # Our own fixes for the Windows build, on top of Debian's.
        local patch
        for patch in "${qt_patches[@]}"; do
            patch -d "$(qt_source_dir "$pkg")" -p1 <"$patch" >&2
        done
    fi
    qt_source_dir "$pkg"
}
# Qt's SVG module is left out: the archives reached here list Debian's
# qt6-svg source package but do not serve its files. The Windows build
# draws its artwork as PNG instead (forms/CMakeLists.txt).

build_qt() {
    if [ -e "$qt_prefix/.complete" ]; then
        echo "Windows Qt $qt_version: $qt_prefix"
        return 0
    fi
    echo "Building Qt $qt_version for Windows once, into $qt_prefix (half an hour to an hour on 2 cores)"
    local start=$SECONDS base
    base=$(qt_source qt6-base qt6-base-dev)
    local work=$cache/build-$qt_key
    cmake -S "$base" -B "$work/qtbase" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_host[@]}" "${qt_base_options[@]}"
    cmake --build "$work/qtbase" -j "$jobs"
    cmake --install "$work/qtbase"
    # Licence texts that a static Qt obliges us to ship: the LGPL (which
    # builds on the GPL), the licences of the third-party code inside Qt,
    # and Debian's record of who holds which copyright.
    mkdir -p "$qt_prefix/licenses"
    local f
    for f in LGPL-3.0-only GPL-3.0-only BSD-3-Clause MIT BSL-1.0 Apache-2.0; do
        cp "$base/LICENSES/$f.txt" "$qt_prefix/licenses/"
    done
    cp "$base/debian/copyright" "$qt_prefix/licenses/qtbase-copyright.txt"
    touch "$qt_prefix/.complete"
    rm -rf "$work"
    echo "Windows Qt built in $((SECONDS - start)) s"
}

# The cache is locked while Qt is looked for, fetched or built there; the
# lock goes with this run, however it ends.
mkdir -p "$cache"
exec {cache_lock}>>"$cache/.lock"
if ! flock -n "$cache_lock"; then
    echo "Another run is using $cache; waiting for it to finish with it"
    flock "$cache_lock"
fi
build_qt
flock -u "$cache_lock"
exec {cache_lock}>&-
[ "$stage" = qt ] && exit 0

# The icon tool runs during the build, so it is built for this machine
# first; the Windows build draws its pictures with it.
host=$root/build-windows/host
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$host" -j "$jobs" --target quenrith_render_icon

win=$root/build-windows/win
version=$(sed -n 's/^project(quenrith VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$qt_prefix" -DCMAKE_BUILD_TYPE=Release \
    "${qt_host[@]}" \
    -DQUENRITH_RENDER_ICON="$host/packaging/quenrith_render_icon" \
    -DQUENRITH_QT_LICENSES="$qt_prefix/licenses" \
    -DBUILD_TESTING=ON -DQUENRITH_WERROR=ON
cmake --build "$win" -j "$jobs"
echo "Built $win/quenrith.exe"
ls -l "$win"/dist/*.zip "$win"/dist/*.exe
[ "$stage" = test ] || exit 0

# Every Windows test under Wine, in a Wine folder and an X server of their
# own: a WINEPREFIX or DISPLAY from the caller (the user's own Wine folder)
# is not used.
unset WINEPREFIX DISPLAY
source tests/windows/wine_session.sh
wine_session_start
# One at a time: the windows of two tests would take the focus from each other.
ctest --test-dir "$win" --output-on-failure
wine_session_stop

# The real program, then the installer, each in a Wine folder and an X
# server of its own. A failure fails the run and is not run again: a case
# that passes only sometimes is a fault to find, and the output says what
# was on the screen instead.
env -u WINEPREFIX -u DISPLAY bash tests/windows/e2e_wine.sh "$win/quenrith.exe" "$win/console_probe.exe"
env -u WINEPREFIX -u DISPLAY bash tests/windows/installer.sh \
    "$win/dist/quenrith-$version-setup.exe" "$win/dist/quenrith-$version-windows-x64.zip"
