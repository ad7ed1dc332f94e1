#!/bin/sh
# Printing through a real print spooler (cups_lib.sh). The viewer
# prints through PELLIX_PRINTER='|lp -d QUEUE -o raw'; the bytes reaching the
# printer must be the printer stream exactly.
# Usage: test_cups.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
. "$(dirname "$0")/cups_lib.sh"

# The expected stream of a screen-only job on the first page, Epson codes off.
{
    printf '\033C\102'
    printf '%73d.\r\n\r\n\r\n\r\n\r\n\r\n' 1
    printf 'Main menu\r\n  1 Go to twenty\r\n  2 Go to forty\r\n  3 Broken entry\r\n\r\n'
    n=6
    while [ $n -le 23 ]; do
        printf 'Line %d\r\n' $n
        n=$((n + 1))
    done
    n=24
    while [ $n -le 60 ]; do
        printf '\r\n'
        n=$((n + 1))
    done
} >"$work/expected"

start "CUPS_SERVER='$work/cups.sock' PELLIX_PRINTER='|lp -d pellix-test -o raw'" "$build/menu-viewer"
keys p p s n
wait_received "$work/expected"
check "the spooler delivered the printer stream byte for byte" cmp -s "$work/expected" "$work/received"
[ "$failures" -eq 0 ] || { od -c "$work/received" | head -20; cat "$work/log/error_log" 2>/dev/null | tail -5; }
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
finish
