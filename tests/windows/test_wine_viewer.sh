#!/bin/sh
# The Windows viewers under wine, in a tmux pane as a reader's console:
# keys, screen text and colours, exit codes, a print to a file, and the same
# screens as the headless back end gives for the same key scripts.
# Usage: test_wine_viewer.sh BUILD_DIR SOURCE_DIR
# The wine prefix is the build's (wine_prefix.sh start made it).
. "$(dirname "$0")/../e2e/e2e_lib.sh"
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
win=$build/windows
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
wine_build=$build
. "$source_dir/tests/windows/wine_env.sh"

status_line() { row "${status_row:-25}" | sed 's/ *$//' | grep -o '[0-9]*$'; }
status_is() { [ "$(status_line)" = "$1" ]; }
at_the_end() { ! row 25 | grep -q 'More'; }
shows_expected() { screen | sed 's/ *$//' | diff -q - expected.txt >/dev/null; }
shows_as_expected() { screen | sed 's/ *$//' | diff - expected.txt; }

cd "$work"
start wine "$win/manual-viewer.exe"
check "the status row is light green on black" row_escapes_match 25 '92m.*40m.*More'
check "the cp437 glyphs arrive" wait_for '▓▒░  C I N D E R W I C K'
keys Down
check "Down moves one line" wait_until status_is 24
keys PgDn
check "PgDn moves a page" wait_until status_is 46
# wine's console does not decode tmux's Home (ESC[1~) and End (ESC[4~):
# the xterm forms go in raw.
keys -H 1b 5b 46
check "End" wait_until at_the_end
keys -H 1b 5b 48
check "Home" wait_until status_is 23
keys F1
check "F1 shows the help" wait_for "- Help -"
keys Escape
wait_gone "- Help -"
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"

# Consoles of 24 rows show the screen without its title row; wider ones
# keep it in the top left corner. Lines move inside the window.
for size in 80x24 120x24; do
    status_row=24
    E2E_SIZE=$size start wine "$win/manual-viewer.exe"
    check "$size: the top line is screen row 2" row_matches 2 '^ *▓▒░  C I N D E R W I C K'
    check "$size: row 25 is the last line" row_matches 24 'More.*23 *$'
    keys Down
    check "$size: Down moves one line" wait_until status_is 24
    check "$size: and the rows with it" row_matches 1 '^ *▓▒░  C I N D E R W I C K'
    keys PgDn
    check "$size: PgDn moves a page" wait_until status_is 46
    keys Up
    check "$size: Up moves back a line" wait_until status_is 45
    keys Escape
    wait_for "EXIT="
    check "$size: Esc ends with 0" screen_has_line "EXIT=0"
    status_row=25
done

start wine "$win/manual-viewer.exe"
keys C-c
wait_for "EXIT="
check "Ctrl-C ends with 255" screen_has_line "EXIT=255"

# A printer job into the file PELLIX_PRINTER names.
start "PELLIX_PRINTER=printer.prn" wine "$win/tour-viewer.exe"
keys p
wait_for "Send to <P>rinter or <F>ile ?"
keys p s n
# The page on the screen, to its last line: then the job is over and Esc quits.
check "the job reached the file" wait_file "$work/printer.prn" "Esc leaves the tour"
wait_gone "PRINTING"
check "the printer job starts with the page length" sh -c "head -c 2 printer.prn | od -An -tx1 | grep -q '1b 43'"
keys Escape
wait_for "EXIT="

# The same document and keys through the headless back end and through the
# Windows viewer: the same screen text.
headless_rows() {  # headless_rows KEYS: the 25 rows, trailing blanks cut
    "$build/tests/web-reference" "$source_dir/examples/tour.txt" "$1" |
        sed 's/^{"rows":\["//; s/"\],"attrs".*//; s/","/\n/g; s/\\"/"/g; s/\\\\/\\/g' |
        sed 's/ *$//'
}
same_screen() {  # same_screen NOTATION QUIT_KEYS TMUX_KEYS...
    notation=$1
    quit=$2
    shift 2
    headless_rows "$notation" > expected.txt
    start wine "$viewer"
    keys "$@"
    wait_until shows_expected || true
    check "$(basename "$viewer"): the same screen after '$notation'" shows_as_expected
    keys $quit
    wait_for "EXIT="
}
viewer=$win/tour-viewer.exe
same_screen "" Escape ""
same_screen "<PgDn> <Down> <Down>" Escape PgDn Down Down
same_screen "4" Escape 4

# A viewer made by the author's tool from the Windows engine, as an author
# makes one: its first screen is the headless one.
check "pellix build --target windows-x86_64" \
    "$build/pellix" build --target windows-x86_64 "$source_dir/examples/tour.txt" -o "$work/tour.exe"
viewer=$work/tour.exe
same_screen "" Escape ""

# Output that is no console gets the document's text, as on Linux, with
# CRLF line ends: a file, a pipe into more, the null device. A write that
# fails is told, naming the program as it was started.
"$build/manual-viewer" | sed 's/$/\r/' >linux.txt
text_into_file() { wine "$win/manual-viewer.exe" >windows.txt && cmp -s linux.txt windows.txt; }
check "into a file: the text, CRLF" text_into_file
cp "$win/manual-viewer.exe" mv.exe
check "into NUL: exit 0" wine cmd /c "mv.exe > NUL"
into_more() { wine cmd /c "mv.exe | more" | grep -q 'C I N D E R W I C K'; }
check "into more: the text" into_more
named_in_message() {
    wine "$win/manual-viewer.exe" >/dev/full 2>message.txt
    [ $? -eq 1 ] && grep -qx 'manual-viewer: No space left on device.\?' message.txt
}
check "a full disk is told, naming the program" named_in_message
finish
