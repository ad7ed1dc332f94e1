#!/bin/sh
# What makes an engine of another architecture one to hand out, and the
# viewers made from it the same bytes on every build: statically linked (no
# program interpreter, no libraries needed), no build id (it would hash the
# whole program, image included), and no path of the source or build folder.
# Usage: test_cross_engine.sh ENGINE SOURCE_DIR BUILD_DIR
set -u
engine=$1
src=$(cd "$2" && pwd)
build=$(cd "$3" && pwd)
failures=0
check() {
    name=$1
    shift
    if "$@"; then echo "ok - $name"; else echo "FAIL - $name"; failures=$((failures + 1)); fi
}
headers=$(readelf -lW "$engine") || exit 1
notes=$(readelf -nW "$engine") || exit 1
check "an ELF program" [ -n "$headers" ]
check "no program interpreter (static)" sh -c "! printf '%s' \"\$1\" | grep -q INTERP" - "$headers"
check "no dynamic section" sh -c "! printf '%s' \"\$1\" | grep -q DYNAMIC" - "$headers"
check "no build id" sh -c "! printf '%s' \"\$1\" | grep -q NT_GNU_BUILD_ID" - "$notes"
check "no path of the source folder" sh -c "! grep -qaF -- \"\$1\" \"\$2\"" - "$src" "$engine"
check "no path of the build folder" sh -c "! grep -qaF -- \"\$1\" \"\$2\"" - "$build" "$engine"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
