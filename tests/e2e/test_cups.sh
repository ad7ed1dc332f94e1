#!/bin/sh
# Printing through a real print spooler: a private CUPS scheduler with a raw
# queue whose device is an AppSocket printer played by socket-sink. The viewer
# prints through PELLIX_PRINTER='|lp -d QUEUE -o raw'; the bytes reaching the
# printer must be the printer stream exactly.
# Usage: test_cups.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
skip() {
    echo "SKIP: $*"
    exit 77
}

for tool in /usr/sbin/cupsd lpadmin lp; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (Debian packages cups, cups-client)"
done
[ "$(id -u)" -eq 0 ] || skip "a private CUPS scheduler needs root here"

work=$(mktemp -d)
pids=""
finish_up() {
    for p in $pids; do kill "$p" 2>/dev/null || true; done
    for p in $pids; do wait "$p" 2>/dev/null || true; done
    cleanup
    rm -rf "$work"
}
trap finish_up EXIT
mkdir -p "$work/spool" "$work/tmp" "$work/cache" "$work/state" "$work/log"
cat >"$work/cupsd.conf" <<CONF
LogLevel warn
Listen $work/cups.sock
Browsing Off
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat >"$work/cups-files.conf" <<CONF
ServerRoot $work
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
Sandboxing Relaxed
CONF

"$build/socket-sink" "$work/received" "$work/port" &
pids="$pids $!"
# Its own session: cupsd signals its whole process group when it stops.
setsid /usr/sbin/cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" &
pids="$pids $!"
export CUPS_SERVER="$work/cups.sock"
i=0
until [ -S "$work/cups.sock" ] && [ -s "$work/port" ]; do
    i=$((i + 1))
    [ $i -lt 100 ] || skip "the CUPS scheduler did not start: $(tail -3 "$work/log/error_log" 2>/dev/null)"
    sleep 0.05
done
lpadmin -p pellix-test -E -v "socket://127.0.0.1:$(cat "$work/port")" >/dev/null 2>&1 ||
    skip "lpadmin could not make the queue"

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
i=0
until [ "$(wc -c <"$work/received" 2>/dev/null || echo 0)" -ge "$(wc -c <"$work/expected")" ]; do
    i=$((i + 1))
    [ $i -lt 200 ] || break
    sleep 0.05
done
check "the spooler delivered the printer stream byte for byte" cmp -s "$work/expected" "$work/received"
[ "$failures" -eq 0 ] || { od -c "$work/received" | head -20; cat "$work/log/error_log" 2>/dev/null | tail -5; }
keys Escape
wait_for "EXIT="
check "Esc ends with 0" screen_has_line "EXIT=0"
finish
