#!/bin/sh
# The engine built again from the same sources in another folder, without
# its tests: the same bytes as the build's. A date (a PE time stamp), a
# path or a build id in the program would differ.
# Usage: test_engine_rebuild.sh ENGINE SOURCE_DIR CMAKE_ARGS...
set -eu
engine=$1
src=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$engine")
if ! cmake -S "$src" -B "$work/again" -G Ninja -DPELLIX_TESTS=OFF "$@" >"$work/log" 2>&1 ||
    ! cmake --build "$work/again" --target "${name%.exe}" >>"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAIL - the second build of $name"
    exit 1
fi
if cmp "$engine" "$work/again/$name"; then
    echo "ok - $name: the same bytes from another folder"
else
    echo "FAIL - $name: another folder's build differs"
    exit 1
fi
