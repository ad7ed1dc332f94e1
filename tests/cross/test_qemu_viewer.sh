#!/bin/sh
# A viewer made by pellix build --target linux-ARCH, run by qemu-user in a
# tmux pane: keys, screen, exit codes, the terminal given back, plain-text
# output into a pipe, and the same screens, escapes and colours included,
# as the native viewer of the same source on several kinds of terminal.
# Usage: test_qemu_viewer.sh BUILD_DIR SOURCE_DIR ARCH
. "$(dirname "$0")/../e2e/e2e_lib.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
arch=$3
case $arch in
arm64) qemu=qemu-aarch64 triplet=aarch64-linux-gnu ;;
*) qemu=qemu-$arch triplet=$arch-linux-gnu ;;
esac
# The viewer links the target's C library: qemu finds it in Debian's cross
# folder. Exported before the first tmux server starts, so its panes have it.
export QEMU_LD_PREFIX=/usr/$triplet
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
cd "$work"

check "pellix build --target linux-$arch" \
    "$build/pellix" build --target "linux-$arch" "$src/images/manual.txt" -o manual
"$build/pellix" build "$src/images/manual.txt" -o native
check "info names the target" sh -c "'$build/pellix' info manual | grep -qx 'target      linux-$arch'"

status_is() { [ "$(row 25 | grep -o '[0-9]*$')" = "$1" ]; }
start "$qemu" ./manual
check "the title banner" row_matches 3 'C I N D E R W I C K'
check "the status row is light green on black" row_escapes_match 25 '92m.*40m\|40m.*92m'
keys Down
check "Down moves one line" wait_until status_is 24
keys PgDn
check "PgDn moves a page" wait_until status_is 46
keys F1
check "F1 shows the help" wait_for "- Help -"
keys Escape
wait_gone "- Help -"
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
check "Esc gives back canonical mode" wait_until screen_has_line "icanon"

start "$qemu" ./manual
keys C-c
wait_for "EXIT="
check "Ctrl-C ends with 255" screen_has_line "EXIT=255"
check "Ctrl-C gives back canonical mode" wait_until screen_has_line "icanon"

# Into a pipe: the document's text, as the native viewer writes it.
piped() { "$qemu" ./manual 7 | cat >piped.txt && ./native 7 | cmp -s - piped.txt; }
check "into a pipe, the native viewer's text" piped
check "which is the document's" grep -q 'C I N D E R W I C K' piped.txt

# The same keys to both viewers on each terminal, and outside a UTF-8
# locale (the static C library reads the system's locales): the same screen. The
# native one's screen is taken once it shows the case's mark and holds
# still.
settled() {
    screen_escapes >now.txt
    if screen | grep -q -- "$mark" && cmp -s now.txt was.txt; then return 0; fi
    cp now.txt was.txt
    return 1
}
same_as_native() { screen_escapes | cmp -s - native.txt; }
for setting in TERM=tmux-256color TERM=screen TERM=xterm TERM=vt220 "TERM=xterm-256color LC_ALL=C"; do
    for case in " 23$|" " 47$|PgDn Down Down" "- Help -|F1" "Keep the light burning|End"; do
        mark=${case%%|*}
        set -- ${case#*|}
        start "$setting" ./native
        : >was.txt
        keys "$@"
        check "$setting, keys '$*': the native viewer shows '$mark'" wait_until settled
        cp now.txt native.txt
        keys Escape Escape
        start "$setting" "$qemu" ./manual
        keys "$@"
        wait_until same_as_native || true
        check "$setting, keys '$*': the native viewer's screen" same_as_native
        keys Escape Escape
    done
done
finish
