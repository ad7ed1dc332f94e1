#!/bin/sh
# pellix on the command line: exit statuses, programs identical to the
# build's, round trips through extract, and the refusals.
# Usage: test_author_cli.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
pellix="$build/pellix"
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"; cleanup' EXIT

# status_is CODE COMMAND...: runs it (output to $work/out) and compares its exit status.
status_is() {
    want=$1
    shift
    set +e
    "$@" >"$work/out" 2>&1
    got=$?
    set -e
    [ "$got" -eq "$want" ] || { echo "exit $got, not $want: $*"; cat "$work/out"; return 1; }
}
said() { grep -qF -- "$1" "$work/out" || { echo "output lacks: $1"; cat "$work/out"; return 1; }; }
quiet() { [ ! -s "$work/out" ] || { cat "$work/out"; return 1; }; }
same() { cmp "$1" "$2"; }
absent() { [ ! -e "$1" ]; }
no_temporary_files() { [ -z "$(find "$1" -name '.*.??????' 2>/dev/null)" ]; }

header="status: 1
text: 2
highlight: 3
---"
printf '%s\nfine\n' "$header" >"$work/ok.txt"
printf '%s\nsee {link 9}\n' "$header" >"$work/broken.txt"
printf '%s\n{b}left on\n' "$header" >"$work/warned.txt"
printf '%s\ncaf\351\n' "$header" >"$work/latin1.txt"

# Usage
check "--version" status_is 0 "$pellix" --version
check "the version is the project's" said "pellix 4.4"
check "--help" status_is 0 "$pellix" --help
check "help lists the commands" said "pellix extract PROGRAM [-o SOURCE]"
check "no command" status_is 2 "$pellix"
check "unknown command" status_is 2 "$pellix" make "$work/ok.txt"
check "build without -o" status_is 2 "$pellix" build "$work/ok.txt"
check "two sources" status_is 2 "$pellix" check "$work/ok.txt" "$work/ok.txt"
check "--engine outside build" status_is 2 "$pellix" check --engine x "$work/ok.txt"
check "unknown option" status_is 2 "$pellix" check -x "$work/ok.txt"
cp "$work/ok.txt" "$work/keep.txt"
check "output over the source" status_is 2 "$pellix" build "$work/keep.txt" -o "$work/keep.txt"
check "leaves the source" cmp "$work/ok.txt" "$work/keep.txt"
check "usage errors point to the command's --help" said "Try 'pellix build --help'."

# Checking
for s in images/manual.txt images/order-form.txt examples/tour.txt; do
    check "$s checks clean" status_is 0 "$pellix" check "$src/$s"
    check "$s: nothing said" quiet
done
check "a broken link is a problem" status_is 1 "$pellix" check "$work/broken.txt"
check "in a compiler's words" \
    said "$work/broken.txt:5:5: error: this link leads to line 9, but the document has 1 line"
check "a warning alone passes" status_is 0 "$pellix" check "$work/warned.txt"
check "and is shown" said "$work/warned.txt:5:1: warning: {b} is still on"
check "--strict fails on it" status_is 1 "$pellix" check --strict "$work/warned.txt"
check "a missing source" status_is 1 "$pellix" check "$work/none.txt"
check "is named" said "$work/none.txt: error: cannot open"

# The build's programs, made again without a compiler
check "manual on the form's engine" \
    status_is 0 "$pellix" build "$src/images/manual.txt" -o "$work/m" --engine "$build/form-viewer"
check "is the build's manual-viewer" same "$work/m" "$build/manual-viewer"
check "and can be run" [ -x "$work/m" ]
check "form on the default engine" \
    status_is 0 "$pellix" build "$src/images/order-form.txt" -o "$work/f"
check "is the build's form-viewer" same "$work/f" "$build/form-viewer"
check "tour on the manual's engine" \
    status_is 0 "$pellix" build "$src/examples/tour.txt" -o "$work/t" --engine "$build/manual-viewer"
check "is the build's tour-viewer" same "$work/t" "$build/tour-viewer"

# Round trips
for p in manual-viewer form-viewer tour-viewer; do
    check "extract $p" status_is 0 "$pellix" extract "$build/$p" -o "$work/$p.txt"
    check "build it again" status_is 0 "$pellix" build "$work/$p.txt" -o "$work/$p" \
        --engine "$build/pellix-engine"
    check "$p comes back" same "$work/$p" "$build/$p"
done
check "extract to standard output" status_is 0 "$pellix" extract "$build/tour-viewer"
check "gives the source" said "fA Guided Tour of the pellix Viewer"
check "info" status_is 0 "$pellix" info "$build/tour-viewer"
check "shows the picks" said "menu picks  9 (Alt-1..9; Alt-0 the main menu)"

# Refusals leave nothing behind, and an existing program as it was
echo "the old program" >"$work/old"
cat "$build/pellix-engine" "$build/pellix-engine" >"$work/two-images"
check "an engine without an image" \
    status_is 1 "$pellix" build "$work/ok.txt" -o "$work/old" --engine "$pellix"
check "is refused" said "$pellix: error: no document image in this file"
check "an engine with two images" \
    status_is 1 "$pellix" build "$work/ok.txt" -o "$work/old" --engine "$work/two-images"
check "is refused" said "2 document images in this file"
check "a missing engine" \
    status_is 1 "$pellix" build "$work/ok.txt" -o "$work/old" --engine "$work/nothing"
check "a source with errors" \
    status_is 1 "$pellix" build "$work/broken.txt" -o "$work/old" --engine "$build/pellix-engine"
check "a warning under --strict" status_is 1 "$pellix" build --strict "$work/warned.txt" \
    -o "$work/old" --engine "$build/pellix-engine"
check "a source that is not UTF-8" \
    status_is 1 "$pellix" build "$work/latin1.txt" -o "$work/old" --engine "$build/pellix-engine"
check "is refused once, with its place" \
    said "$work/latin1.txt:5:4: error: the source is not valid UTF-8 (byte 0xE9 here)"
check "the old program is untouched" [ "$(cat "$work/old")" = "the old program" ]
check "a missing output folder" status_is 1 "$pellix" build "$work/ok.txt" \
    -o "$work/no/such/viewer" --engine "$build/pellix-engine"
check "is named" said "the folder '$work/no/such' does not exist"
check "extract into a missing folder" \
    status_is 1 "$pellix" extract "$build/form-viewer" -o "$work/no/such.txt"

# A read-only folder: root writes anyway, so an unprivileged user tries.
mkdir "$work/locked"
cp "$pellix" "$build/pellix-engine" "$work/"
chmod 755 "$work/pellix" "$work/pellix-engine"
chmod 644 "$work/ok.txt"
chmod 555 "$work/locked"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
check "a read-only output folder" \
    status_is 1 $as_user "$work/pellix" build "$work/ok.txt" -o "$work/locked/viewer"
check "is refused" said "cannot write in the folder '$work/locked': Permission denied"
check "and stays empty" [ -z "$(ls -A "$work/locked")" ]
check "no temporary files anywhere" no_temporary_files "$work"
check "nothing written for refusals" absent "$work/no"
finish
