#!/usr/bin/env bash
# Builds the core in Release (build-bench) and prints how fast it is, as
# ratios of figures all measured in this run:
#   - LoadTips on generated 1, 10 and 100 MB collections (ASCII and Arabic
#     UTF-8, lines of 80 to 300 characters) against `wc -l` on the same file,
#     page cache warm for both; also against the bare cost of reading the
#     file into fresh memory, which any loader that keeps the bytes pays;
#   - how the load time grows with the size (10x the bytes);
#   - peak memory of one load above the process's own, at each size;
#   - the time of one "next tip" step with 1 000 and 1 000 000 tips.
#   bench/run.sh [repeats]     (default 11; medians throughout)
# Run as root, the timed processes get a real-time priority (chrt), so that
# other work on the machine does not stretch one side of a ratio only.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
deps_install build

repeats=${1:-11}
build=build-bench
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
echo "next tip (choose, item(), SplitTipLine), ns per step:"
echo "  in order:  1k tips ${small_ordered}, 1M tips ${large_ordered}: ratio $(ratio "$large_ordered" "$small_ordered")"
echo "  at random: 1k tips ${small_random}, 1M tips ${large_random}: ratio $(ratio "$large_random" "$small_random")"
echo "  (goal: well under 1 ms = 1000000 ns per step, not growing with the count)"
