#!/bin/sh
# The manual viewer on the built-in terminal table beside the one that reads
# terminfo: for common terminal types the same screens, colours included,
# after the same keys; an unknown type is told with types that work.
# Usage: test_builtin_terminals.sh BUILD_DIR BUILTIN_VIEWER
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
builtin=$2
read_by_terminfo=$(mktemp)
built_in=$(mktemp)

# screens VIEWER FILE: the screen with its escapes after a line, a page and
# the help panel, into FILE; then Esc, which must end with 0.
screens() {
    start "$1"
    keys Down
    wait_for "Esc: quit   24"
    keys NPage
    wait_for "Esc: quit   46"
    screen_escapes >"$2"
    keys F1
    wait_for "- Press any key to exit help -"
    screen_escapes >>"$2"
    keys x
    wait_gone "- Press any key to exit help -"
    keys Escape
    wait_for "EXIT="
    screen_has_line "EXIT=0"
}

for E2E_TERM in xterm-256color tmux-256color screen linux vt220 rxvt-unicode-256color putty; do
    screens "$build/manual-viewer" "$read_by_terminfo"
    check "$E2E_TERM: built in, Esc ends with 0" screens "$builtin" "$built_in"
    check "$E2E_TERM: the same screens as read from terminfo" cmp -s "$read_by_terminfo" "$built_in"
done

# A type the table lacks, though the database has it: one message naming it
# and types to try, exit code 1.
E2E_TERM=xterm-mono
READY_TEXT="EXIT=" start "$builtin"
check "unknown TERM: named, with types to try" sh -c "tmux -L '$socket' capture-pane -p -J -t e2e |
    grep -qF \"knows only its built-in terminal types (such as xterm-256color, \" &&
    tmux -L '$socket' capture-pane -p -J -t e2e | grep -qF \"not 'xterm-mono' (TERM)\""
check "unknown TERM: exit code 1" screen_has_line "EXIT=1"

rm -f "$read_by_terminfo" "$built_in"
finish
