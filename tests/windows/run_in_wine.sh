#!/bin/sh
# Runs a Windows program under wine with its output through a file: wine's
# helper processes, which stay with the kept server, would otherwise hold
# the caller's pipe open and a test would never end.
# Usage: run_in_wine.sh PROGRAM.exe [ARGS...]
log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" </dev/null >"$log" 2>&1
status=$?
cat "$log"
exit $status
