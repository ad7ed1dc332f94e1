#!/bin/sh
# A viewer made by pellix build, not by a compiler, in a real terminal: the
# tour's title, menu entries, Alt picks, links back and highlighted text.
# Usage: test_tour.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"; cleanup' EXIT
"$build/pellix" build "$src/examples/tour.txt" -o "$work/tour"

# top_is REGEX: row 2, the top of the page, comes to match it (up to 5 s).
top_is() {
    i=0
    while [ $i -lt 100 ]; do
        row_matches 2 "$1" && return 0
        sleep 0.05
        i=$((i + 1))
    done
    row 2
    return 1
}

start "$work/tour"
check "title on row 1" row_matches 1 '^A Guided Tour of the pellix Viewer *$'
check "printing is offered" row_matches 25 '^ More\.\. <P>rint, <F>ind'
check "the main menu is on the first page" row_matches 9 '^        1 Moving around the document$'
# Text 0x1F is white on blue, the highlight 0x1E yellow on blue.
check "the bold banner is in the highlight colour" row_escapes_match 3 '93m.*A  G U I D E D'
keys 7
check "entry 7 leads to the tables" top_is '^═══ 7\. TABLES AND BOXES'
check "the box is drawn" row_matches 7 '^   │ Box part        │ Glyphs   │'
keys 1
check "entry 1 of the part leads back" top_is 'M A I N   M E N U'
keys M-9
check "Alt-9 follows the ninth pick" top_is '^═══ 9\. ALL KEYS AT A GLANCE'
keys M-0
check "Alt-0 shows the main menu" top_is '^   ╔═══'
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
finish
