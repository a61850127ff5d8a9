#!/usr/bin/env bash
# Start-up to the main window shown, the splash's wait left out, against a
# bare Qt Widgets window built the same way (Release, same libraries), each
# process started afresh in a private X server. Prints medians and their
# ratio, then where each one's time goes (medians of each stage's end).
#   bench/startup.sh [repeats]     (default 21)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build test

repeats=${1:-21}
build="build-bench-gui"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRITH_BENCH=ON \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quenrith_startup_bench -j 2 >/dev/null
bench=$(readlink -f "$build/bench/quenrith_startup_bench")

source tests/common/x_session.sh
start_x
cd "$E2E_TMP/work"

# Microseconds of one process, from exec to exit after its window is shown;
# the stages it reports go to $E2E_TMP/stages-<which>.txt.
run_once() {
    local start end
    rm -rf "$HOME/.config" "$HOME/.qttest"
    start=$(date +%s%N)
    QUENRITH_T0=$start "$bench" "$1" >/dev/null 2>"$E2E_TMP/stderr.txt" || fail "$1 did not show its window"
    end=$(date +%s%N)
    grep '^stage ' "$E2E_TMP/stderr.txt" >>"$E2E_TMP/stages-$1.txt" || true
    echo "stage exit $(( (end - start) / 1000 ))e-3" >>"$E2E_TMP/stages-$1.txt"
    echo $(( (end - start) / 1000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for which in minimal main; do run_once "$which" >/dev/null; done # warm caches
rm -f "$E2E_TMP"/stages-*.txt
minimal=$(for _ in $(seq "$repeats"); do run_once minimal; done | median)
main=$(for _ in $(seq "$repeats"); do run_once main; done | median)

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf 'bare Qt window:      %6.1f ms (median of %d)\n' "$(echo "$minimal / 1000" | bc -l)" "$repeats"
printf 'Quenrith main window: %5.1f ms\n' "$(echo "$main / 1000" | bc -l)"
ratio=$(echo "scale=2; $main / $minimal" | bc)
goal=$(echo "$ratio <= 1.2" | bc)
echo "ratio: ${ratio}x (goal at most 1.2x: $([ "$goal" = 1 ] && echo met || echo 'NOT met'))"

# Median end of each stage, in ms from the start, for both programs.
stage_median() { awk -v s="$2" '$2 == s { print $3 + 0 }' "$E2E_TMP/stages-$1.txt" | median; }
printf '%-9s %10s %10s %10s\n' "stage" "bare" "Quenrith" "difference"
for s in main app window exposed exit; do
    a=$(stage_median minimal "$s") b=$(stage_median main "$s")
    printf '%-9s %7.1f ms %7.1f ms %7.1f ms\n' "$s" "$a" "$b" "$(echo "$b - $a" | bc -l)"
done
echo "  main: libraries loaded; app: QApplication made; window: built (with its load);"
echo "  exposed: on screen; exit: the process gone"
