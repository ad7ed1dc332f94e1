#!/bin/sh
# Find and Repeat in a real terminal: the prompt, the placed and highlighted
# match, NOT FOUND.
# Usage: test_find.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)

# The escapes tmux writes for row N, with the highlight's colours right
# before the matched word: light green (92) on blue (44).
highlight_before() { row_escapes "$1" | grep -q -- "\(92m.*44m\|44m.*92m\)$2"; }

start "$build/manual-viewer"
keys f
wait_for "Find: "
check "the prompt is on row 25" row_matches 25 '^Find: '
keys V e s k Enter
# The command bar's end stays in view under the prompt, so the prompt's end
# is what tells that the search ran.
wait_gone "Find: "
wait_for "Esc: quit"
check "the match's line is on row 12" row_matches 12 'Vesk'
check "the match is highlighted" highlight_before 12 'Vesk'
first=$(row 25)
keys r
row_25_is_not() { [ "$(row 25)" != "$1" ]; }
check "Repeat moves on to the next one" wait_until row_25_is_not "$first"
check "the next one is highlighted too" highlight_before 12 'Vesk'
keys f x y z z y Enter
wait_for "NOT FOUND"
check "a text that is not there says so" row_matches 25 '^    NOT FOUND   '
wait_gone "NOT FOUND"
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
finish
