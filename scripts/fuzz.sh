#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang in build-fuzz and runs
# each for a bounded time, starting from its seed corpus. Fails on any crash,
# sanitizer report, failed check, time-out or memory blow-up.
#   scripts/fuzz.sh [seconds per target]      (default 20, or $FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build test fuzz

seconds=${1:-${FUZZ_SECONDS:-20}}
build="build-fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DQUENRITH_GUI=OFF -DBUILD_TESTING=ON -DQUENRITH_FUZZ=ON -DQUENRITH_WERROR=ON
cmake --build "$build" --target quenrith_fuzz -j 2

# Any report stops the target with an error; leaks count too.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

failed=()
for src in tests/fuzz/fuzz_*.cpp; do
    target=$(basename "$src" .cpp)
    bin="$build/tests/fuzz/$target"
    # CMake leaves out a target whose code is not in this tree.
    [ -x "$bin" ] || { echo "fuzz: $target skipped: not built in this tree"; continue; }
    seeds="tests/fuzz/corpus/$target"
    # New inputs go to the build folder's corpus; the committed seeds stay as they are.
    work="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts"
    mkdir -p "$work" "$artifacts"
    dirs=("$work")
    [ -d "$seeds" ] && dirs+=("$seeds")
    log="$build/fuzz-$target.log"
    status=0
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "${dirs[@]}" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$status" -ne 0 ]; then
        echo "fuzz: $target FAILED (exit $status) after ${runs:-?} runs; log: $log" >&2
        tail -n 40 "$log" >&2
        failed+=("$target")
    else
        echo "fuzz: $target ok: ${runs:-?} runs in ${seconds}s, corpus $(find "$work" -mindepth 1 -maxdepth 1 | wc -l) inputs"
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failed: ${failed[*]}" >&2
    exit 1
fi
