#!/bin/sh
# Terminal descriptions made to hurt, compiled by tic into a TERMINFO folder
# of the test's own: none may hang or crash the viewer. A width that would
# expand past what a string may send is refused at start with the terminal
# untouched; a division by zero gives 0; an entry that is a FIFO is passed
# over, not waited on; SIGTERM ends a viewer on a description of the kind.
# Usage: test_hostile_terminfo.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)

folder=$(mktemp -d)
cleanup_all() { cleanup; rm -rf "$folder"; }
trap cleanup_all EXIT
# Everything but the one string comes from xterm-256color.
cat >"$folder/hostile.src" <<'SRC'
pellix-wide|a cursor address whose width would run for ever,
	cup=\E[%p1%0999999999d;%p2%dH, use=xterm-256color,
pellix-wide-colour|a colour whose precision is far too long,
	setaf=\E[3%p1%.300dm, use=xterm-256color,
pellix-divide|every division and remainder by zero,
	cup=\E[%i%p1%{0}%/%p1%+%d;%p2%{0}%m%p2%+%dH,
	setaf=\E[3%p1%{0}%m%p1%+%dm, setab=\E[4%p1%{0}%/%p1%+%dm,
	use=xterm-256color,
SRC
tic -x -o "$folder" "$folder/hostile.src" >/dev/null 2>&1
check "tic compiled the hostile entries" test -f "$folder/p/pellix-divide"

# The message may wrap; the pane joined holds it, the mode line and the
# exit code, and nothing else.
joined() { tm capture-pane -p -J -t e2e | tr -d '\n'; }
for entry in pellix-wide pellix-wide-colour; do
    E2E_TERM=$entry READY_TEXT="EXIT=" start "env TERMINFO='$folder' '$build/manual-viewer'"
    check "$entry: refused with a message, the terminal left in canonical mode, exit code 1" \
        [ "$(joined)" = "manual-viewer: a cursor, scroll or colour string could expand past 255 bytes in terminal type '$entry' (TERM)icanonEXIT=1" ]
done

E2E_TERM=pellix-divide start "env TERMINFO='$folder' '$build/manual-viewer'"
check "division by zero: the banner in its place" row_matches 3 'C I N D E R W I C K'
check "division by zero: the status row in its place" row_matches 25 'Esc: quit   23$'
keys Escape
wait_for "EXIT="
check "division by zero: Esc ends with 0" screen_has_line "EXIT=0"

E2E_TERM=pellix-divide start "env TERMINFO='$folder' '$build/manual-viewer'"
shell=$(tm display-message -p -t e2e '#{pane_pid}')
viewer=$(pgrep -P "$shell" | head -n 1)
check "SIGTERM: the viewer found" [ -n "$viewer" ]
[ -n "$viewer" ] && kill -TERM "$viewer"
wait_for "EXIT="
ended() { screen | grep -q "^EXIT=[0-9]"; }
check "SIGTERM: the viewer ends" ended
check "SIGTERM: the terminal back in canonical mode" screen_has_line "icanon"

# A FIFO where xterm-256color would be: the search goes on past it.
mkdir -p "$folder/x"
mkfifo "$folder/x/xterm-256color"
E2E_TERM=xterm-256color start "env TERMINFO='$folder' '$build/manual-viewer'"
check "an entry that is a FIFO is passed over" row_matches 25 'Esc: quit   23$'
keys Escape
wait_for "EXIT="
check "an entry that is a FIFO: Esc ends with 0" screen_has_line "EXIT=0"
finish
