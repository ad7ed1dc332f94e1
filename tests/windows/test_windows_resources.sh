#!/bin/sh
# The resources of the Windows viewers, read back with the cross binutils:
# an icon, version information and a manifest in every one, and in a viewer
# pellix build makes, its document's title (or its source's name) as the
# description in place of the engine's placeholder.
# Usage: test_windows_resources.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../e2e/e2e_lib.sh"
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
objdump=x86_64-w64-mingw32-objdump
objcopy=x86_64-w64-mingw32-objcopy

# has_types EXE: icon (3), icon group (e), version (10) and manifest (18)
# at the top of the resource directory.
has_types() {
    types=$("$objdump" -p "$1" | sed -n '/The .rsrc Resource Directory section/,$p' |
        sed -n 's/^0[0-9a-f][0-9a-f]   Entry: ID: 0x0000\([0-9a-f][0-9a-f]\),.*/\1/p' | tr '\n' ' ')
    [ "$types" = "03 0e 10 18 " ] || { echo "resource types: $types"; return 1; }
}
# rsrc_text EXE: the resources as UTF-8, what is no UTF-16 text dropped.
rsrc_text() {
    "$objcopy" -O binary --only-section=.rsrc "$1" "$work/rsrc.bin" &&
        iconv -c -f UTF-16LE -t UTF-8 "$work/rsrc.bin" 2>/dev/null
}
says() { rsrc_text "$1" | grep -qF -- "$2"; }
manifest_has() {
    "$objcopy" -O binary --only-section=.rsrc "$1" "$work/m.bin" && grep -qF -- "$2" "$work/m.bin"
}

for exe in manual-viewer form-viewer tour-viewer pellix-engine; do
    check "$exe.exe: icon, version and manifest" has_types "$build/windows/$exe.exe"
    check "$exe.exe: UTF-8 as its code page" manifest_has "$build/windows/$exe.exe" '>UTF-8</activeCodePage>'
    check "$exe.exe: long paths" manifest_has "$build/windows/$exe.exe" '>true</longPathAware>'
done
check "manual-viewer.exe: its description" says "$build/windows/manual-viewer.exe" "Cinderwick: the game manual"
check "the engine: the placeholder" says "$build/windows/pellix-engine.exe" "pellix-viewer-title:"

"$build/pellix" build --target windows-x86_64 "$source_dir/examples/tour.txt" -o "$work/tour.exe"
check "pellix build: icon, version and manifest" has_types "$work/tour.exe"
check "pellix build: the title line is the description" says "$work/tour.exe" "A Guided Tour of the pellix Viewer"
no_placeholder() { ! says "$1" "pellix-viewer-title:"; }
check "pellix build: no placeholder is left" no_placeholder "$work/tour.exe"
printf 'status: 0x0A\ntext: 0x1F\nhighlight: 0x1E\n---\nA document without a title line.\n' >"$work/field-notes.txt"
"$build/pellix" build --target windows-x86_64 "$work/field-notes.txt" -o "$work/notes.exe"
check "without a title line the source's name is the description" says "$work/notes.exe" "field-notes"
finish
