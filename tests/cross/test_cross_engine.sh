#!/bin/sh
# What makes an engine of another architecture one to hand out, and the
# viewers made from it the same bytes on every build: linked against the
# reader's own C library (glibc's libraries alone needed, through the
# machine's usual program interpreter), no build id (it would hash the whole
# program, image included), and no path of the source or build folder.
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
dynamic=$(readelf -dW "$engine") || exit 1
notes=$(readelf -nW "$engine") || exit 1
case $(readelf -hW "$engine" | sed -n 's/^ *Machine: *//p') in
AArch64) interpreter=/lib/ld-linux-aarch64.so.1 ;;
RISC-V) interpreter=/lib/ld-linux-riscv64-lp64d.so.1 ;;
*) interpreter="(a machine this test does not know)" ;;
esac
check "an ELF program" [ -n "$headers" ]
check "the machine's program interpreter, $interpreter" \
    sh -c "printf '%s' \"\$1\" | grep -qF \"[Requesting program interpreter: \$2]\"" - "$headers" "$interpreter"
needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
others=$(printf '%s\n' "$needed" | grep -v -x -e 'libc\.so\.6' -e 'libm\.so\.6' -e "$(basename "$interpreter")" || true)
check "needs the C library ($(echo $needed))" [ -n "$needed" ]
check "needs nothing but the C library${others:+ (also: $others)}" [ -z "$others" ]
check "no build id" sh -c "! printf '%s' \"\$1\" | grep -q NT_GNU_BUILD_ID" - "$notes"
check "no path of the source folder" sh -c "! grep -qaF -- \"\$1\" \"\$2\"" - "$src" "$engine"
check "no path of the build folder" sh -c "! grep -qaF -- \"\$1\" \"\$2\"" - "$build" "$engine"
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
