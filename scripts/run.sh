#!/usr/bin/env bash
# Builds Quenrith and starts it with the sample collection beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build --target quenrith
exec build/app/quenrith "$@"
