#!/bin/sh
# The programs in a real terminal: first page, status row, colours, exits.
# Usage: test_start_and_exit.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)

start "$build/manual-viewer"
check "manual row 1 is blank" [ -z "$(row 1)" ]
check "manual row 3 shows the title banner" row_matches 3 'C I N D E R W I C K'
check "manual row 25 says More.. and 23" row_matches 25 \
    '^ More\.\.  *<F>ind, <R>epeat, F1: Help, ↑/↓,PgUp/Dn,Hm/End, Esc: quit   23$'
# tmux writes a colour where it changes: row 2 starts the text window.
# Text white on brown (97, 43); status row light green on black (92, 40).
check "manual text colours" row_escapes_match 2 '97m.*43m\|43m.*97m'
check "manual status colours" row_escapes_match 25 '92m.*40m\|40m.*92m'
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
check "Esc restores canonical mode" screen_has_line "icanon"

start "$build/form-viewer"
check "form row 2 shows its heading" row_matches 2 'LANTERNS OF VELL'
check "form text colours" row_escapes_match 2 '97m.*45m\|45m.*97m'
keys C-c
wait_for "EXIT="
check "Ctrl-C ends with 255" screen_has_line "EXIT=255"
check "Ctrl-C restores canonical mode" screen_has_line "icanon"

start "$build/manual-viewer" 7
check "scheme 7 paints yellow text" row_escapes_match 2 '93m'
check "scheme 7 paints white on blue status" row_escapes_match 25 '97m.*44m\|44m.*97m'
keys Escape
wait_for "EXIT="

for arg in 19 7x '$13'; do
    READY_TEXT="EXIT=" start "$build/manual-viewer" "'$arg'"
    check "argument $arg leaves the message readable" [ "$(row 2)" = "Valid colours 0..18" ]
    check "argument $arg ends with 0" screen_has_line "EXIT=0"
done
finish
