#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz/ and runs each one for
# SECONDS (default 20): tools/fuzz.sh [SECONDS [FUZZER...]], fuzzers among
# viewer, key-decoder, colour-argument, screen-writer, source-round-trip, markdown and
# terminfo-entry. What they learn stays in
# build-fuzz/corpus/; an input that shows a fault is kept in build-fuzz/crashes/
# and the script fails. See docs/fuzzing.md.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-20}
[ $# -gt 0 ] && shift
fuzzers=${*:-viewer key-decoder colour-argument screen-writer source-round-trip markdown terminfo-entry}
tools/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELLIX_FUZZ=ON -DPELLIX_WERROR=ON -DPELLIX_TESTS=OFF -DPELLIX_PROGRAMS=OFF -DPELLIX_WEB=OFF >/dev/null
cmake --build build-fuzz
out=$PWD/build-fuzz
rm -rf "$out/seeds"
"$out/fuzz/make-fuzz-seeds" "$out/seeds"
mkdir -p "$out/crashes"
for f in $fuzzers; do
    max_len=4096
    [ "$f" = viewer ] && max_len=12288             # a whole image and keys
    [ "$f" = source-round-trip ] && max_len=16384  # the tour's source and more
    [ "$f" = markdown ] && max_len=16384           # a README of a full document
    [ "$f" = screen-writer ] && max_len=256        # a setup and about six updates
    [ "$f" = terminfo-entry ] && max_len=8192      # the largest entries of the database
    mkdir -p "$out/corpus/$f"
    echo "fuzzing $f for ${seconds}s"
    if ! "$out/fuzz/$f-fuzzer" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
        -artifact_prefix="$out/crashes/$f-" "$out/corpus/$f" "$out/seeds/$f" \
        >"$out/$f.log" 2>&1; then
        tail -n 40 "$out/$f.log"
        echo "the $f fuzzer found a fault; its input is in build-fuzz/crashes/, the log in build-fuzz/$f.log"
        exit 1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE' "$out/$f.log" | tail -n 1
done
