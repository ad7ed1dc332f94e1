# Helpers for the tests of the author's tool, sourced with work set:
# status_is CODE COMMAND... runs it (output to $work/out) and compares its
# exit status; said TEXT finds TEXT in that output.
status_is() {
    want=$1
    shift
    set +e
    "$@" >"$work/out" 2>&1
    got=$?
    set -e
    [ "$got" -eq "$want" ] || { echo "exit $got, not $want: $*"; cat "$work/out"; return 1; }
}
said() { grep -qF -- "$1" "$work/out" || { echo "output lacks: $1"; cat "$work/out"; return 1; }; }
absent() { [ ! -e "$1" ]; }
