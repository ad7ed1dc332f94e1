# A private CUPS scheduler for the printing tests: a raw queue whose device
# is an AppSocket printer played by socket-sink, which writes what it gets
# to $work/received. Sourced after e2e_lib.sh, with build set; skips (exit
# 77) where CUPS or root is missing. Sets work and CUPS_SERVER.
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

# wait_received FILE: until the printer got as many bytes as FILE holds (up
# to 10 s).
wait_received() {
    i=0
    until [ "$(wc -c <"$work/received" 2>/dev/null || echo 0)" -ge "$(wc -c <"$1")" ]; do
        i=$((i + 1))
        [ $i -lt 200 ] || return 0
        sleep 0.05
    done
}

