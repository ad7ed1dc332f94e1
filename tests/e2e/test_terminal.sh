#!/bin/sh
# The terminal back end in tmux: every key form, sizes, signals, colours,
# locales and plain output into a pipe.
# Usage: test_terminal.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)

bottom_is() {  # the line number on row 25
    wait_for "Esc: quit $(printf '%4d' "$1")" >/dev/null
}

# key:line number on row 25 afterwards (menu-viewer: 60 lines, picks to 20, 40, 999)
key_matrix="Home:23 Down:24 Up:23 Space:24 M-F9:25 M-F1:24 M-d:25 NPage:47 PPage:25 M-F10:47
M-F2:25 End:60 Home:23 C-NPage:60 C-PPage:23 S-F3:60 C-F10:23 M-F8:60 M-2:62 M-0:23 M-1:42
S-F6:62 S-F5:42"

for term_name in tmux-256color screen-256color xterm-256color linux; do
    E2E_TERM=$term_name start "$build/tests/menu-viewer"
    for pair in $key_matrix; do
        keys "${pair%:*}"
        check "$term_name: ${pair%:*} gives line ${pair#*:} on row 24" bottom_is "${pair#*:}"
    done
    keys S-F7
    check "$term_name: S-F7 follows the third pick, a broken link" wait_for "Invalid line number"
    wait_gone "Invalid line number"
    keys F1
    check "$term_name: F1 shows help" wait_for "- Press any key to exit help -"
    keys x
    wait_gone "- Press any key to exit help -"
    keys M-h
    check "$term_name: Alt-h shows help too" wait_for "- Press any key to exit help -"
    keys x
    wait_gone "- Press any key to exit help -"
    # The field editor's keys: the find text is the broken link's digits.
    keys f
    wait_for "Find: 999"
    keys Home DC IC L Right x
    check "$term_name: field keys edit the find text" wait_for "Find: L9x "
    keys End BSpace Left Left IC y
    check "$term_name: more field keys" wait_for "Find: yL9 "
    keys Escape
    wait_gone "Find: "
    keys Escape
    wait_for "EXIT="
    check "$term_name: Esc ends with 0" screen_has_line "EXIT=0"
    check "$term_name: the terminal is back in canonical mode" screen_has_line "icanon"
done

# Sizes: larger, 80x24 without the title row, too small, and back.
tm_resize() { tm resize-window -t e2e -x "$1" -y "$2"; }
start "$build/tests/menu-viewer"
tm_resize 100 30
check "100x30: the screen stays in its place" wait_for "Esc: quit   23"
check "100x30: the title is on the top line" row_matches 1 '^The Menu Test Document'
tm_resize 80 24
check "80x24: the title row is left out" wait_for "$(printf 'Main menu')"
check "80x24: the top line is screen row 2" row_matches 1 '^Main menu'
check "80x24: row 25 is the last line" row_matches 24 'Esc: quit   23'
tm_resize 60 20
check "60x20: a notice asks for a larger window" wait_for "at least 80 columns by 24 rows"
keys F1
tm_resize 80 25
check "back to 80x25 inside the help panel" wait_for "- Press any key to exit help -"
check "back to 80x25: the title row returns" row_matches 1 '^The Menu Test Document'
keys x
wait_gone "- Press any key to exit help -"
keys Escape
wait_for "EXIT="

# A resize in the middle of the Find field: the field is back and still works.
start "$build/tests/menu-viewer"
keys f
wait_for "Find: "
tm_resize 60 20
wait_for "at least 80 columns by 24 rows"
tm_resize 80 25
check "after a resize the Find field is back" wait_for "Find: "
keys L i n e Space 4 0 Enter
check "and the search runs" bottom_is 52
keys Escape
wait_for "EXIT="

# Signals from outside: the terminal's modes come back.
for sig in TERM HUP QUIT SEGV; do
    start "$build/manual-viewer"
    pid=$(tm list-panes -t e2e -F '#{pane_pid}')
    viewer=$(pgrep -P "$pid" manual-viewer || true)
    kill -"$sig" "$viewer"
    wait_for "icanon" >/dev/null || true
    check "SIG$sig: canonical mode is restored" screen_has_line "icanon"
done

# Colours and locales.
start "NO_COLOR=1" "$build/manual-viewer"
check "NO_COLOR: no colours on the text" sh -c "! tmux -L '$socket' capture-pane -e -p -t e2e | sed -n 2p | grep -q '43m'"
keys Escape
wait_for "EXIT="
start "LANG=C LC_ALL=C" "$build/manual-viewer"
check "LANG=C: the banner's shades are not blanks" row_matches 3 '[^ ] *C I N D E R W I C K *[^ ]'
keys Escape
wait_for "EXIT="

# An unknown terminal type: one line naming it, exit code 1.
E2E_TERM=no-such-terminal READY_TEXT="EXIT=" start "$build/manual-viewer"
check "unknown TERM: named in one line" screen_has_line "manual-viewer: unknown terminal type 'no-such-terminal' (TERM)"
check "unknown TERM: exit code 1" screen_has_line "EXIT=1"

# Not a terminal: the text itself.
expected=$(mktemp)
got=$(mktemp)
sed '1,/^---$/d' "$source_dir/images/manual.txt" | sed 's/\t/        /g' >"$expected"
"$build/manual-viewer" | cat >"$got"
check "into a pipe: the manual's text" cmp -s "$expected" "$got"
"$build/form-viewer" >"$got"
sed '1,/^---$/d' "$source_dir/images/order-form.txt" | sed 's/\t/        /g' >"$expected"
check "into a file: the order form's text" cmp -s "$expected" "$got"
# Into a full disk, the text or the list of colours: told, exit code 1.
for argument in "" 99; do
    full_status=0
    "$build/form-viewer" $argument >/dev/full 2>"$got" || full_status=$?
    check "into a full disk ($argument): exit code 1" [ "$full_status" -eq 1 ]
    check "into a full disk ($argument): told, with the program's name" \
        grep -qx "form-viewer: No space left on device" "$got"
done
rm -f "$expected" "$got"
finish
