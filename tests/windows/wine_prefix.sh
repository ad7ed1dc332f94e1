#!/bin/sh
# start: makes the build's wine prefix (once, about 4 s) and keeps a wine
# server running, so that each program starts in about 0.05 s; stop: ends
# the server. Usage: wine_prefix.sh start|stop BUILD_DIR
set -eu
wine_build=$2
. "$(dirname "$0")/wine_env.sh"
case $1 in
start)
    # Persistent from the start, wineboot included; one already running for
    # this prefix serves as well.
    wineserver -p >/dev/null 2>&1 || true
    if [ ! -d "$WINEPREFIX/drive_c/windows" ]; then
        # Its exit status is not to be trusted on a first run; the prefix is
        # (the registry files come later, when the server writes them).
        wineboot -i </dev/null >/dev/null 2>&1 || true
        [ -d "$WINEPREFIX/drive_c/windows" ] || { echo "wineboot made no prefix in $WINEPREFIX"; exit 1; }
    fi ;;
stop)
    wineserver -k 2>/dev/null || true ;;
esac
