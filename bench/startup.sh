#!/usr/bin/env bash
# Start-up to the main window shown, the splash's wait left out, against a
# bare Qt Widgets window built the same way (Release, same libraries), each
# process started afresh in a private X server. Prints medians and their
# ratio.   bench/startup.sh [repeats]     (default 21)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build test

repeats=${1:-21}
build=build-bench-gui
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRITH_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quenrith_startup_bench -j 2 >/dev/null
bench=$(readlink -f "$build/bench/quenrith_startup_bench")

source tests/e2e/x_session.sh
start_x
cd "$E2E_TMP/work"

# Milliseconds of one process, from exec to exit after its window is shown.
run_once() {
    local start end
    rm -rf "$HOME/.config" "$HOME/.qttest" Regtemp.reg
    start=$(date +%s%N)
    "$bench" "$1" >/dev/null 2>&1 || fail "$1 did not show its window"
    end=$(date +%s%N)
    echo $(( (end - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for which in minimal main; do run_once "$which" >/dev/null; done # warm caches
minimal=$(for _ in $(seq "$repeats"); do run_once minimal; done | median)
main=$(for _ in $(seq "$repeats"); do run_once main; done | median)

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf 'bare Qt window:      %6.1f ms (median of %d)\n' "$(echo "$minimal / 1000" | bc -l)" "$repeats"
printf 'Quenrith main window: %5.1f ms\n' "$(echo "$main / 1000" | bc -l)"
ratio=$(echo "scale=2; $main / $minimal" | bc)
goal=$(echo "$ratio <= 1.5" | bc)
echo "ratio: ${ratio}x (goal at most 1.5x: $([ "$goal" = 1 ] && echo met || echo 'NOT met'))"
