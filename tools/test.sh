#!/bin/sh
# Builds and runs every test: the unit tests, the end-to-end tests in tmux
# and the package test, the same in a release build, the unit tests under the
# address and undefined-behaviour sanitizers, and a short run of each fuzzer.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
# The Windows tests keep a wine server for their prefix; it ends with the
# script, however the script ends.
trap 'WINEPREFIX="$PWD/build/wine-prefix" wineserver -k 2>/dev/null || true' EXIT
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_WERROR=ON -DPELLIX_TESTS=ON -DPELLIX_WEB=ON \
    -DPELLIX_WINDOWS=ON -DPELLIX_ARM64=ON -DPELLIX_RISCV64=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure --timeout 300
# Release as a distribution builds it: with -Werror and its tests here, and
# without -Werror and tests, as a packager's build meets it.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLIX_WERROR=ON -DPELLIX_TESTS=ON \
    -DPELLIX_WEB=OFF >/dev/null
cmake --build build-release
ctest --test-dir build-release --output-on-failure --timeout 300
cmake -S . -B build-release-plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLIX_WERROR=OFF \
    -DPELLIX_TESTS=OFF -DPELLIX_WEB=OFF >/dev/null
cmake --build build-release-plain
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLIX_SANITIZE=ON -DPELLIX_WERROR=ON \
    -DPELLIX_PROGRAMS=OFF -DPELLIX_WEB=OFF >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure --timeout 300
tools/fuzz.sh 10  # seconds each, a smoke run; docs/fuzzing.md tells how to run them longer
echo "all tests passed"
