#!/bin/sh
# Old terminal types and where their descriptions are found: vt100 and vt220
# in tmux, whose strings carry delays, and a home folder the reader may not
# enter, as HOME=/root is for another user.
# Usage: test_terminal_types.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)

status_row='^ More\.\.  *<F>ind, <R>epeat, F1: Help, ↑/↓,PgUp/Dn,Hm/End, Esc: quit'
for term_name in vt100 vt220; do
    E2E_TERM=$term_name start "$build/manual-viewer"
    check "$term_name: the banner on row 3" row_matches 3 'C I N D E R W I C K'
    check "$term_name: the status row" row_matches 25 "$status_row   23\$"
    keys Down
    wait_for "Esc: quit   24"
    keys NPage
    wait_for "Esc: quit   46"
    check "$term_name: no delay shown as text" sh -c "! tmux -L '$socket' capture-pane -p -t e2e | grep -qF '\$<'"
    check "$term_name: after a line and a page, row 25 is the status row" row_matches 25 "$status_row   46\$"
    keys Escape
    wait_for "EXIT="
    check "$term_name: Esc ends with 0" screen_has_line "EXIT=0"
done

# As nobody, with a home folder only root may enter.
locked=$(mktemp -d)
mkdir "$locked/.terminfo"
chmod 700 "$locked"
as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups"
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1 &&
    $as_nobody test -x "$build/manual-viewer" 2>/dev/null; then
    start "$as_nobody env HOME='$locked' TERM=xterm-256color '$build/manual-viewer'"
    check "a home folder that cannot be entered: the viewer starts" row_matches 25 "$status_row   23\$"
    keys Escape
    wait_for "EXIT="
    check "a home folder that cannot be entered: Esc ends with 0" screen_has_line "EXIT=0"
else
    echo "skip - a home folder that cannot be entered: needs root, setpriv and a build nobody can run"
fi
rm -rf "$locked"
finish
