#!/usr/bin/env bash
# Builds Quenrith with warnings as errors and runs every test, then again
# under the sanitizers, then the fuzz targets for a short while, then the
# Windows build and its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build test

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUENRITH_WERROR=ON
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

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
