#!/usr/bin/env bash
# Builds Quenrith with warnings as errors and runs every test, then again
# under the sanitizers, then the fuzz targets for a short while, then the
# Windows build and its tests under Wine; fails if the run changed the
# user's home (~/.cache aside).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
# Every package the run needs, now: an install later on would come in the
# middle of the check on the home below.
deps_install build test fuzz windows

# The run leaves the user's home as it found it. A listing of the home
# (path, type, mode, owner, size, modification time) is taken before and
# after; any difference fails the run and names the files. Left out:
# ~/.cache (the Windows Qt is kept there), and this checkout, $TMPDIR and
# $QUENRITH_WINDOWS_CACHE where they lie inside the home.
home_guard_start() {
    home=""
    [ -n "${HOME:-}" ] && [ -d "$HOME" ] || { echo "test.sh: no home folder at '${HOME:-}': not checked"; return 0; }
    home=$(cd "$HOME" && pwd -P)
    home_skip=("$home/.cache" "$(pwd -P)")
    local dir
    for dir in "${TMPDIR:-}" "${QUENRITH_WINDOWS_CACHE:-}"; do
        [ -n "$dir" ] && [ -d "$dir" ] && home_skip+=("$(cd "$dir" && pwd -P)")
    done
    home_before=$(mktemp "${TMPDIR:-/tmp}/quenrith-home-before.XXXXXX")
    home_after=$(mktemp "${TMPDIR:-/tmp}/quenrith-home-after.XXXXXX")
    home_listing >"$home_before"
    trap home_guard_end EXIT
    # A run stopped by a signal ends with a failure, checked all the same.
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
home_listing() {
    local prune=() dir
    for dir in "${home_skip[@]}"; do prune+=(-path "$dir" -prune -o); done
    # Folders the user cannot read are listed as they are, not entered.
    find "$home" -mindepth 1 "${prune[@]}" -printf '%P\t%y %m %u:%g %s %T@ %l\n' 2>/dev/null | LC_ALL=C sort || true
}
home_guard_end() {
    local status=$?
    home_listing >"$home_after"
    local changes
    changes=$(LC_ALL=C join -t $'\t' -a1 -a2 -e '' -o 0,1.2,2.2 "$home_before" "$home_after" \
        | awk -F '\t' '$2 != $3 { print "  " ($2 == "" ? "made:    " : $3 == "" ? "removed: " : "changed: ") $1 }')
    rm -f "$home_before" "$home_after"
    if [ -n "$changes" ]; then
        echo "FAIL: the run changed the user's home ($home), outside ~/.cache:" >&2
        printf '%s\n' "$changes" >&2
        [ "$status" -ne 0 ] || status=1
    elif [ "$status" -eq 0 ]; then
        echo "The home ($home) is as it was, outside ~/.cache."
    fi
    exit "$status"
}
home_guard_start

# Every shell script through shellcheck, every C++ file against
# .clang-format, every include against the folders' order. All take seconds; a failure is said here and fails the
# run at its end, after the tests have had their say.
lint_failed=()
bash scripts/shellcheck.sh || lint_failed+=(shellcheck)
bash scripts/format_check.sh || lint_failed+=("the format check")
bash scripts/check_layers.sh || lint_failed+=("the folders' order")

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUENRITH_WERROR=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

# The tree without the windows: the code below them builds and passes its
# tests with Qt Core alone (a few minutes).
cmake -S . -B build-nogui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENRITH_GUI=OFF -DBUILD_TESTING=ON \
    -DQUENRITH_WERROR=ON
cmake --build build-nogui -j "$jobs"
ctest --test-dir build-nogui --output-on-failure -j "$jobs"

# The same tree again with address and undefined-behaviour sanitizers (gcc),
# then the fuzz targets (clang). Any sanitizer report, leaks included, fails.
# This tree is built with Unix Makefiles, CMake's default generator, so that
# the build is known to work without Ninja too.
# Warnings are held to zero by the build above; with the sanitizers gcc
# warns about code it has instrumented, so they do not stop this build.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
cmake -S . -B build-asan-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DQUENRITH_WERROR=OFF -DQUENRITH_SANITIZE=ON
cmake --build build-asan-make -j "$jobs"
ctest --test-dir build-asan-make --output-on-failure -j "$jobs"
bash scripts/fuzz.sh

# The Windows build, its tests, the end-to-end run of quenrith.exe and the
# installer, all under Wine (the first run also builds Qt for Windows once).
bash scripts/windows.sh test

if [ ${#lint_failed[@]} -gt 0 ]; then
    echo "FAIL: ${lint_failed[*]} failed (see the start of the run)" >&2
    exit 1
fi
