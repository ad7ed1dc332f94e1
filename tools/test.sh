#!/bin/sh
# Builds and runs every test: the unit tests, the same under the address and
# undefined-behaviour sanitizers, the end-to-end tests in tmux, and a short
# run of each fuzzer.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_WERROR=ON -DPELLIX_WEB=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure --timeout 300
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLIX_SANITIZE=ON -DPELLIX_WERROR=ON \
    -DPELLIX_PROGRAMS=OFF -DPELLIX_WEB=OFF >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure --timeout 300
tools/fuzz.sh 20  # seconds each; docs/fuzzing.md tells how to run them longer
echo "all tests passed"
