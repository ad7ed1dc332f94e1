#!/bin/sh
# start: makes the build's wine prefix (once, about 4 s) and keeps a wine
# server running, so that each program starts in about 0.05 s; stop: ends
# the server. Usage: wine_prefix.sh start|stop BUILD_DIR
set -eu
. "$(dirname "$0")/wine_env.sh" "$2"
case $1 in
start)
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
    wineserver -p ;;
stop)
    wineserver -k 2>/dev/null || true ;;
esac
