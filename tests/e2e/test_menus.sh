#!/bin/sh
# Title row, menu entries, Alt picks and an invalid link in a real terminal.
# Usage: test_menus.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)

top_is() { wait_for "Esc: quit $(printf '%4d' "$(($1 + 22))")" >/dev/null && row_matches 2 "^$2"; }
no_message() { ! row_matches 25 'Invalid line number'; }

start "$build/menu-viewer"
check "title on row 1" row_matches 1 '^The Menu Test Document *$'
check "print hint on row 25" row_matches 25 '^ More\.\. <P>rint, <F>ind'
keys M-2
check "Alt-2 follows the second pick" top_is 40 'Line 40'
keys M-0
check "Alt-0 shows the main menu" top_is 1 'Main menu'
keys 1
check "digit 1 follows its entry" top_is 20 'Line 20'
keys Home 3
wait_for "Invalid line number"
check "a broken link says so on row 25" row_matches 25 '^Invalid line number .*Esc: quit'
wait_for "<P>rint, <F>ind"
check "the command bar comes back" no_message
check "the page did not move" top_is 1 'Main menu'
keys F1
wait_for "- Press any key to exit help -"
check "help lists the Alt keys" row_matches 14 'Alt-0   : move to main menu'
check "help offers printing to a file" row_matches 8 'to send text to printer OR file'
keys Escape
wait_gone "- Press any key to exit help -"
check "Esc only closed the help" row_matches 2 '^Main menu'
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
finish
