#!/usr/bin/env bash
# Builds the core in Release (build-bench) and prints how fast it is, as
# ratios of figures all measured in this run:
#   - LoadTips on generated 1, 10 and 100 MB collections (ASCII and Arabic
#     UTF-8, lines of 80 to 300 characters) against `wc -l` on the same file,
#     page cache warm for both; also against the bare cost of reading the
#     file into fresh memory, which any loader that keeps the bytes pays;
#   - how the load time grows with the size (10x the bytes);
#   - peak memory of one load above the process's own, at each size;
#   - the time of one "next tip" step with 1 000 and 1 000 000 tips;
#   - a 1 GB collection (ASCII, then Arabic): the main window shown and
#     `quenrith --print --all` to /dev/null, each timed against `cat` of the
#     same file to /dev/null, with its peak memory against the file's size
#     (a Release build of the whole program, in build-bench-gui, under a
#     private X server; the file is deleted afterwards).
#   bench/run.sh [repeats]     (default 11; medians throughout; at most 7
#                               for the 1 GB runs)
# It is run by hand, never by the tests: it takes minutes and 1 GB of disk.
# Run as root, the timed processes get a real-time priority (chrt), so that
# other work on the machine does not stretch one side of a ratio only.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build

repeats=${1:-11}
build="build-bench"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRITH_BENCH=ON \
    -DQUENRITH_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quenrith_bench -j 2 >/dev/null
bench=("$build/bench/quenrith_bench")
if [ "$(id -u)" -eq 0 ] && command -v chrt >/dev/null; then
    bench=(chrt -f 50 "${bench[@]}")
fi
data="$build/data"
mkdir -p "$data"

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
ms() { awk -v a="$1" 'BEGIN { printf "%.2f", a / 1e6 }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g) ? "met" : "NOT met" }'; }

declare -A load_ns
printf '%-12s %10s %10s %8s %14s %10s %14s  %s\n' file "LoadTips" "wc -l" "ratio" "read into RAM" "ratio" "scan only" "goal 2x"
for kind in ascii arabic; do
    for mb in 1 10 100; do
        file="$data/$kind-${mb}M.dat"
        [ -s "$file" ] || "${bench[@]}" generate "$kind" "$((mb * 1000000))" "$file"
        cat "$file" >/dev/null; cat "$file" >/dev/null # page cache warm
        copies=$(( (200 + mb - 1) / mb ))             # about 200 MB per wc run
        ours=$("${bench[@]}" load "$file" "$repeats")
        wc=$("${bench[@]}" wc "$file" "$repeats" "$copies")
        floor=$("${bench[@]}" read "$file" "$repeats")
        load_ns[$kind-$mb]=$ours
        printf '%-12s %8s ms %8s ms %7sx %11s ms %9sx %13sx  %s\n' "$kind-${mb}M" "$(ms "$ours")" "$(ms "$wc")" \
            "$(ratio "$ours" "$wc")" "$(ms "$floor")" "$(ratio "$floor" "$wc")" \
            "$(ratio "$((ours > floor ? ours - floor : 0))" "$wc")" "$(verdict "$(ratio "$ours" "$wc")" 2)"
    done
done
echo "  ratio = LoadTips / wc -l (goal: at most 2); read into RAM = the file read into"
echo "  fresh memory, nothing else; scan only = (LoadTips - read into RAM) / wc -l"
echo

for kind in ascii arabic; do
    r=$(ratio "${load_ns[$kind-100]}" "${load_ns[$kind-10]}")
    echo "scaling $kind: 100 MB takes ${r}x the time of 10 MB (goal: at most 11): $(verdict "$r" 11)"
done
echo

for kind in ascii arabic; do
    for mb in 1 10 100; do
        file="$data/$kind-${mb}M.dat"
        read -r before after < <("${bench[@]}" peak "$file")
        size=$(stat -c %s "$file")
        r=$(ratio "$((after - before))" "$size")
        echo "peak memory $kind-${mb}M: $(ms "$((after - before))")e6 bytes above the process's own = ${r}x the file (goal: at most 1.3): $(verdict "$r" 1.3)"
    done
done
echo

read -r small_ordered small_random _ < <("${bench[@]}" next 1000 1000000)
read -r large_ordered large_random _ < <("${bench[@]}" next 1000000 1000000)
echo "next tip (choose, item(), splitTipLine), ns per step:"
echo "  in order:  1k tips ${small_ordered}, 1M tips ${large_ordered}: ratio $(ratio "$large_ordered" "$small_ordered")"
echo "  at random: 1k tips ${small_random}, 1M tips ${large_random}: ratio $(ratio "$large_random" "$small_random")"
echo "  (goal: well under 1 ms = 1000000 ns per step, not growing with the count)"
echo

# --- A 1 GB collection: the window and --print --all, against cat. ---
# The time to the main window is from the start of the process to the
# window on screen (bench/startup_bench.cpp, the splash's wait left out);
# --print --all and cat run whole. Peak memory is the kernel's figure for
# the process, taken above the same program's own with the 42-line sample
# collection, measured here too.
gui="build-bench-gui"
cmake -S . -B "$gui" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENRITH_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$gui" --target quenrith quenrith_startup_bench -j 2 >/dev/null
tool=$(readlink -f "$build/bench/quenrith_bench")
spawn=("$tool" spawn)
if [ "$(id -u)" -eq 0 ] && command -v chrt >/dev/null; then
    spawn=(chrt -f 50 "${spawn[@]}")
fi
program=$(readlink -f "$gui/app/quenrith")
window=$(readlink -f "$gui/bench/quenrith_startup_bench")
sample=$(readlink -f resources/hadith.dat 2>/dev/null || true)
[ -f "$sample" ] || sample=$(readlink -f "$(dirname "$window")/hadith.dat")
data=$(readlink -f "$data")
big_repeats=$(( repeats < 7 ? repeats : 7 ))
deps_install test
source tests/common/x_session.sh
start_x
cd "$E2E_TMP/work"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Median wall ns and largest peak bytes of a command run $big_repeats times.
time_and_peak() {
    local out
    for _ in $(seq "$big_repeats"); do
        out=$("${spawn[@]}" "$@") || { echo "bench: $* failed" >&2; exit 1; }
        echo "$out"
    done >"$E2E_TMP/runs.txt"
    echo "$(cut -d' ' -f1 "$E2E_TMP/runs.txt" | median) $(cut -d' ' -f2 "$E2E_TMP/runs.txt" | sort -n | tail -n 1)"
}
# The same for the window: ns to the window on screen, from its stages.
window_time_and_peak() {
    local out shown
    for _ in $(seq "$big_repeats"); do
        rm -rf "$HOME/.config" "$HOME/.qttest"
        out=$("${spawn[@]}" "$window" main "$1" 2>"$E2E_TMP/stages.txt") || { echo "bench: the window failed" >&2; exit 1; }
        shown=$(awk '$1 == "stage" && $2 == "exposed" { printf "%.0f", $3 * 1e6 }' "$E2E_TMP/stages.txt")
        echo "$shown ${out#* }"
    done >"$E2E_TMP/runs.txt"
    echo "$(cut -d' ' -f1 "$E2E_TMP/runs.txt" | median) $(cut -d' ' -f2 "$E2E_TMP/runs.txt" | sort -n | tail -n 1)"
}
mb() { awk -v a="$1" 'BEGIN { printf "%.0f", a / 1e6 }'; }

read -r base_window_ns base_window < <(window_time_and_peak "$sample")
read -r base_print_ns base_print < <(time_and_peak "$program" --print --all --collection "$sample")
echo "1 GB collections, medians of $big_repeats runs. With the 42-line sample the window shows in"
echo "$(ms "$base_window_ns") ms at $(mb "$base_window") MB, --print --all takes $(ms "$base_print_ns") ms at $(mb "$base_print") MB: those peaks are the fixed amount below."
for kind in ascii arabic; do
    file="$data/$kind-1G.dat"
    [ -s "$file" ] || "$tool" generate "$kind" 1000000000 "$file"
    size=$(stat -c %s "$file")
    cat "$file" >/dev/null; cat "$file" >/dev/null # page cache warm
    read -r cat_ns _ < <(time_and_peak cat "$file")
    read -r window_ns window_peak < <(window_time_and_peak "$file")
    read -r print_ns print_peak < <(time_and_peak "$program" --print --all --collection "$file")
    echo "$kind-1G: cat to /dev/null $(ms "$cat_ns") ms"
    for what in window print; do
        if [ "$what" = window ]; then
            ns=$window_ns peak=$window_peak base=$base_window label="window shown " goal=2
        else
            ns=$print_ns peak=$print_peak base=$base_print label="--print --all" goal=2
        fi
        t=$(ratio "$ns" "$cat_ns")
        m=$(ratio "$((peak > base ? peak - base : 0))" "$size")
        printf '  %s %9s ms = %5sx cat (goal: at most %s): %-7s  peak %5s MB = %sx the file above the fixed amount (goal: at most 1.3): %s\n' \
            "$label" "$(ms "$ns")" "$t" "$goal" "$(verdict "$t" "$goal")" "$(mb "$peak")" "$m" "$(verdict "$m" 1.3)"
    done
    rm -f "$file" # 1 GB of disk
done
