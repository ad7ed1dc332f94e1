#!/bin/sh
# Times the two ways to make a viewer of a 10,000-byte document: pellix build
# (copy an engine, replace its image) and the compiler's route (make-image,
# compile the image, link the program), and checks that both make the same
# program. Usage: make_viewer_bench.sh BUILD_DIR [REPEATS]
set -eu
build=$(cd "$1" && pwd)
repeats=${2:-10}
source="$build/bench/full.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now_us() { echo $(($(date +%s%N) / 1000)); }

# summary NAME < times in microseconds
summary() {
    sort -n | awk -v name="$1" '{ t[NR] = $1; sum += $1 }
        END { printf "%-34s min %8.1f ms   median %8.1f ms   mean %8.1f ms  (%d runs)\n",
                     name, t[1] / 1000, t[int((NR + 1) / 2)] / 1000, sum / NR / 1000, NR }'
}

"$build/pellix" info "$build/bench/full-viewer" | grep -q "^length      10001 " ||
    { echo "the document is not 10,000 bytes"; exit 1; }
i=0
while [ $i -lt "$repeats" ]; do
    start=$(now_us)
    "$build/pellix" build "$source" -o "$work/full" --engine "$build/pellix-engine"
    echo $(($(now_us) - start))
    i=$((i + 1))
done | summary "pellix build"

i=0
while [ $i -lt "$repeats" ]; do
    touch "$source"
    start=$(now_us)
    cmake --build "$build" --target full-viewer >/dev/null
    echo $(($(now_us) - start))
    i=$((i + 1))
done | summary "make-image + compile + link"

if cmp -s "$work/full" "$build/bench/full-viewer"; then
    echo "both routes made the same program ($(wc -c <"$work/full") bytes)"
else
    echo "the two routes made different programs"
    exit 1
fi
