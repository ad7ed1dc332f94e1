#!/bin/sh
# Printing in a real terminal: a file job and a printer job into a file
# named by PELLIX_PRINTER, from the test viewer whose title allows both.
# Usage: test_print.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT

file_has() { grep -q -- "$2" "$work/$1" 2>/dev/null; }
crlf_lines() { [ "$(grep -c "$(printf '\r')\$" "$work/$1")" -eq "$2" ]; }

cd "$work"
start "PELLIX_PRINTER='$work/printer.prn'" "$build/menu-viewer"
keys p
wait_for "Send to <P>rinter or <F>ile ?"
keys f w n
wait_for "Send to file: OUTFILE"
keys o u t . t x t Enter
wait_file "$work/out.txt" "Line 60"
check "the file job wrote the body" file_has out.txt "Main menu"
check "every body line ends with CR LF" crlf_lines out.txt 60
check "link digits are not in the file" sh -c "! grep -q '20 Go to' '$work/out.txt'"
keys p p s n
wait_file "$work/printer.prn" "Line 23"
check "the printer job reached PELLIX_PRINTER" file_has printer.prn "Main menu"
check "the printer job starts with the page length" sh -c "head -c 3 '$work/printer.prn' | od -An -tx1 | grep -q '1b 43 42'"
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"

# A spooler that fails is told after the job: lp with no scheduler to
# reach, or any command that exits with a failure.
spooler_fails() {  # spooler_fails COMMAND
    start "CUPS_SERVER='$work/no-scheduler' PELLIX_PRINTER='$1'" "$build/menu-viewer"
    keys p p s n
    check "'$1' is told" wait_for "PRINTER COMMAND FAILED (exit 1)"
    keys Escape
    wait_for "EXIT="
    check "and the viewer goes on until Esc" screen_has_line "EXIT=0"
}
spooler_fails '|false'
if command -v lp >/dev/null 2>&1; then
    spooler_fails '|lp -o raw'
fi

# A spooler that takes its time: the job waits for it, and SIGTERM still
# ends the viewer at once, with the terminal restored and the spooler gone.
start "PELLIX_PRINTER='|exec sleep 37'" "$build/menu-viewer"
keys p p s n
wait_for "PRINTING (press Esc to cancel)"
sleep 0.3
spooler_runs() { pgrep -fx "sleep 37" >/dev/null; }
check "the spooler runs" spooler_runs
# This test's viewer only: other tests run theirs at the same time.
pane=$(tm list-panes -t e2e -F '#{pane_pid}')
kill -TERM "$(pgrep -P "$pane" menu-viewer)"
wait_for "EXIT="
check "SIGTERM during a job ends with 143" screen_has_line "EXIT=143"
check "the terminal is back in canonical mode" screen_has_line "icanon"
check "the spooler was ended" sh -c '! pgrep -fx "sleep 37" >/dev/null'

# Esc cancels the same wait, and the viewer goes on.
start "PELLIX_PRINTER='|exec sleep 37'" "$build/menu-viewer"
keys p p s n
wait_for "PRINTING (press Esc to cancel)"
keys Escape
wait_gone "PRINTING (press Esc to cancel)"
check "Esc cancels the wait for the spooler" sh -c '! pgrep -fx "sleep 37" >/dev/null'
keys Escape
wait_for "EXIT="
check "and the viewer goes on until Esc" screen_has_line "EXIT=0"
finish
