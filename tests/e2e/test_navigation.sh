#!/bin/sh
# Moving through the manual in a real terminal, and the help panel.
# Usage: test_navigation.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)

status_is() {  # status_is "More.."|"End" NUMBER: row 25 after the keys so far
    wait_for "Esc: quit $(printf '%4d' "$2")" >/dev/null && row_matches 25 "^ $1 "
}

help_gone() { ! screen | grep -q 'Press any key'; }

start "$build/manual-viewer"
keys NPage
check "PgDn shows lines 23 to 45" status_is 'More\.\.' 45
check "PgDn puts line 23 on row 2" row_matches 2 '^1\. THE STORY SO FAR'
keys End
check "End shows the last line on row 24" status_is 'End' 246
keys Home
check "Home goes back to line 1" status_is 'More\.\.' 23
keys Down Down Up
check "Down, Down, Up scroll by lines" status_is 'More\.\.' 24
keys C-NPage
check "Ctrl-PgDn is End" status_is 'End' 246
keys C-PPage
check "Ctrl-PgUp is Home" status_is 'More\.\.' 23
keys F1
wait_for "- Press any key to exit help -"
check "help names the generator" row_matches 5 'This program was created with Pellix v4.4'
check "help without picks offers Home and End" row_matches 14 'Home    : go to start of document'
keys NPage
wait_gone "- Press any key to exit help -"
check "a key closes help and the page stays" row_matches 9 '^CONTENTS *$'
check "help panel is gone" help_gone
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
finish
