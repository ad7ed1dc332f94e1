#!/bin/sh
# Builds the viewers into build/ (installing what a fresh Debian machine
# lacks for building; tools/test.sh installs what the tests need).
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh --build
# The tests need more than building does; tools/test.sh turns them on.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_TESTS=OFF >/dev/null
cmake --build build
