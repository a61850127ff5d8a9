#!/usr/bin/env bash
# Start-up to the main window shown, the splash's wait left out, against a
# bare Qt Widgets window built the same way (Release, same libraries), each
# process started afresh in a private X server. Prints medians and their
# ratio, whether the goal is met, then where each one's time goes (medians
# of each stage's end).
#   bench/startup.sh [repeats] [revision]     (default 21 repeats)
# With a git revision (such as main), the main window as built from that
# revision is timed too, in the same rounds, for a before and after taken
# under the same load.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build test

repeats=${1:-21}
revision=${2:-}
goal=1.1 # at most this many times the bare window's time

configure_and_build() { # source folder, build folder
    mkdir -p "$2"
    { cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRITH_BENCH=ON -DBUILD_TESTING=OFF &&
        cmake --build "$2" --target quenrith_startup_bench -j 2; } >"$2/bench-build.txt" 2>&1 ||
        { tail -n 30 "$2/bench-build.txt" >&2; echo "the bench did not build in $2" >&2; exit 1; }
}
build="build-bench-gui"
configure_and_build . "$build"
bench=$(readlink -f "$build/bench/quenrith_startup_bench")

before=""
if [ -n "$revision" ]; then
    # The revision's files alone, unpacked beside the builds: the checkout
    # and its index are left as they are.
    git rev-parse --verify -q "$revision^{commit}" >/dev/null || { echo "no such revision: $revision" >&2; exit 1; }
    base="build-bench-base"
    rm -rf "$base/src"
    mkdir -p "$base/src"
    # Dated now (-m), not at the commit: files older than the last build's
    # objects would not be compiled again.
    git archive "$revision" | tar -x -m -C "$base/src"
    configure_and_build "$base/src" "$base/build"
    before=$(readlink -f "$base/build/bench/quenrith_startup_bench")
fi

source tests/common/x_session.sh
start_x
cd "$E2E_TMP/work"

# Microseconds of one process, from exec to exit after its window is shown;
# the stages it reports go to $E2E_TMP/stages-<label>.txt.
#   run_once <label> <program> <window: minimal or main>
run_once() {
    local start end
    rm -rf "$HOME/.config" "$HOME/.qttest"
    start=$(date +%s%N)
    QUENRITH_T0=$start "$2" "$3" >/dev/null 2>"$E2E_TMP/stderr.txt" || fail "$1 did not show its window"
    end=$(date +%s%N)
    grep '^stage ' "$E2E_TMP/stderr.txt" >>"$E2E_TMP/stages-$1.txt" || true
    echo "stage exit $(( (end - start) / 1000 ))e-3" >>"$E2E_TMP/stages-$1.txt"
    echo $(( (end - start) / 1000 )) >>"$E2E_TMP/times-$1.txt"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

labels=(bare main)
declare -A program=([bare]=$bench [main]=$bench) window=([bare]=minimal [main]=main)
if [ -n "$before" ]; then
    labels=(bare before main)
    program[before]=$before
    window[before]=main
fi
for label in "${labels[@]}"; do run_once "$label" "${program[$label]}" "${window[$label]}"; done # warm caches
rm -f "$E2E_TMP"/stages-*.txt "$E2E_TMP"/times-*.txt
# Taken in turns, so that a load that comes and goes weighs on each alike.
for _ in $(seq "$repeats"); do
    for label in "${labels[@]}"; do run_once "$label" "${program[$label]}" "${window[$label]}"; done
done
declare -A took
for label in "${labels[@]}"; do took[$label]=$(median <"$E2E_TMP/times-$label.txt"); done

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'bare Qt window:        %6.1f ms (median of %d, taken in turns)\n' "$(echo "${took[bare]} / 1000" | bc -l)" "$repeats"
ratio_of() { echo "scale=2; ${took[$1]} / ${took[bare]}" | bc; }
if [ -n "$before" ]; then
    printf 'Quenrith at %-10s %6.1f ms, ratio %sx\n' "$revision:" "$(echo "${took[before]} / 1000" | bc -l)" \
        "$(ratio_of before)"
fi
printf 'Quenrith main window:  %6.1f ms\n' "$(echo "${took[main]} / 1000" | bc -l)"
ratio=$(ratio_of main)
if [ "$(echo "$ratio <= $goal" | bc)" = 1 ]; then verdict=met; else verdict="NOT met"; fi
echo "ratio: ${ratio}x, goal at most ${goal}x: $verdict"

# Median end of each stage, in ms from the start, for each program.
stage_median() { awk -v s="$2" '$2 == s { print $3 + 0 }' "$E2E_TMP/stages-$1.txt" | median; }
printf '%-9s' stage
for label in "${labels[@]}"; do printf ' %10s' "$label"; done
printf ' %10s\n' "main-bare"
for s in main app window exposed exit; do
    printf '%-9s' "$s"
    for label in "${labels[@]}"; do printf ' %7.1f ms' "$(stage_median "$label" "$s")"; done
    printf ' %7.1f ms\n' "$(echo "$(stage_median main "$s") - $(stage_median bare "$s")" | bc -l)"
done
echo "  main: libraries loaded; app: QApplication made; window: built (with its load);"
echo "  exposed: on screen; exit: the process gone"
