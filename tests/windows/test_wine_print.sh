#!/bin/sh
# Printing from the Windows viewer to the default printer of Windows: wine's
# print spooler hands the raw job to the default queue of a private CUPS
# scheduler (cups_lib.sh), whose printer must receive the very bytes the
# Linux viewer prints into a file. A printer that is not there is "not ready".
# Usage: test_wine_print.sh BUILD_DIR SOURCE_DIR
. "$(dirname "$0")/../e2e/e2e_lib.sh"
top=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
build=$top/tests
. "$source_dir/tests/e2e/cups_lib.sh"
lpadmin -d pellix-test
wine_build=$top
. "$source_dir/tests/windows/wine_env.sh"
cd "$work"

# The page on the screen, to the printer: p, then the printer, the screen,
# no Epson codes.
print_screen() {
    keys p
    wait_for "Send to <P>rinter or <F>ile ?"
    keys p s n
}

start "PELLIX_PRINTER='$work/expected'" "$top/tour-viewer"
print_screen
wait_file "$work/expected" "Esc leaves the tour"
wait_gone "PRINTING"
keys Escape
wait_for "EXIT="

start "CUPS_SERVER='$CUPS_SERVER'" wine "$top/windows/tour-viewer.exe"
print_screen
wait_received "$work/expected"
check "the default printer got the job byte for byte" cmp -s "$work/expected" "$work/received"
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"

start "CUPS_SERVER='$CUPS_SERVER' PELLIX_PRINTER=printer:no-such-printer" \
    wine "$top/windows/tour-viewer.exe"
keys p
wait_for "Send to <P>rinter or <F>ile ?"
keys p s
check "a printer that is not there is not ready" wait_for "PRINTER NOT READY"
wait_gone "PRINTER NOT READY"
keys Escape
wait_for "EXIT="
finish
