#!/bin/sh
# Builds the benchmarks (release) and runs them: the real viewer in a
# pseudo-terminal, the engine's micro-benchmarks, then the two ways to make a
# viewer program.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh --bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLIX_BENCH=ON -DPELLIX_TESTS=OFF -DPELLIX_WEB=OFF >/dev/null
cmake --build build-bench
command -v less >/dev/null 2>&1 || { apt-get install -y -qq less >/dev/null 2>&1 || true; }
text=$(mktemp)
build-bench/manual-viewer >"$text"  # the manual's text, for less
echo "== manual-viewer beside less in an 80x25 pseudo-terminal (xterm-256color)"
if command -v less >/dev/null 2>&1; then
    build-bench/bench/pty-bench build-bench/manual-viewer "$text" "${REPEATS:-15}"
else
    build-bench/bench/pty-bench build-bench/manual-viewer "" "${REPEATS:-15}"
fi
rm -f "$text"
echo "== engine, headless"
build-bench/bench/engine-bench
build-bench/bench/screen-writer-bench
echo "== a 10 KB Markdown file beside the same document in our own format"
build-bench/bench/markdown-bench
echo "== making a viewer of a 10,000-byte document"
bench/make_viewer_bench.sh build-bench "${REPEATS:-10}"
echo "== the engines' sizes"
bench/engine_sizes.sh build-bench/pellix
