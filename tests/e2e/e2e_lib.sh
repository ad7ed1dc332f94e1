# Helpers for end-to-end tests: run a viewer in a private tmux server at 80x25.
set -eu

socket="pellix-e2e-$$"
failures=0

tm() { tmux -L "$socket" "$@"; }

cleanup() { tm kill-server 2>/dev/null || true; }
trap cleanup EXIT

# start PROGRAM [ARGS...]: runs it in a fresh pane, 80x25 unless E2E_SIZE
# says otherwise (COLUMNSxROWS); when it ends the
# pane shows the terminal's mode line, then "EXIT=<code>": once EXIT= shows,
# both are there.
start() {
    # A session that stays keeps the server alive between programs.
    tm has-session -t keeper 2>/dev/null || tm -f /dev/null new-session -d -s keeper
    tm kill-session -t e2e 2>/dev/null || true
    size=${E2E_SIZE:-80x25}
    tm -f /dev/null new-session -d -s e2e -x "${size%x*}" -y "${size#*x}" -c "$PWD" \
        "TERM=${E2E_TERM:-tmux-256color} $*; s=\$?; stty -a | grep -o -- '-\\?icanon'; echo EXIT=\$s; sleep 60"
    tm set-option -g escape-time 10 >/dev/null
    wait_for "$(expected_ready)"
}

expected_ready() { echo "${READY_TEXT:-Esc: quit}"; }

screen() { tm capture-pane -p -t e2e; }
screen_escapes() { tm capture-pane -e -p -t e2e; }

# wait_for TEXT: until the pane shows TEXT (up to 5 s).
wait_for() {
    i=0
    while [ $i -lt 100 ]; do
        if screen | grep -qF -- "$1"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    echo "timed out waiting for: $1"
    screen
    return 1
}

# wait_gone TEXT: until the pane no longer shows TEXT (up to 5 s).
wait_gone() {
    i=0
    while [ $i -lt 100 ]; do
        if ! screen | grep -qF -- "$1"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    echo "timed out waiting for the end of: $1"
    return 1
}

# wait_until CONDITION...: until the command succeeds (up to 5 s); for what
# a fixed text on the pane cannot tell, as a row that changed.
wait_until() {
    i=0
    while [ $i -lt 100 ]; do
        if "$@"; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    echo "timed out waiting until: $*"
    return 1
}

# wait_file FILE TEXT: until FILE holds TEXT (up to 5 s).
wait_file() {
    i=0
    while [ $i -lt 100 ]; do
        if grep -q -- "$2" "$1" 2>/dev/null; then return 0; fi
        sleep 0.05
        i=$((i + 1))
    done
    echo "timed out waiting for '$2' in $1"
    return 1
}

keys() { tm send-keys -t e2e "$@"; }

check() {  # check NAME CONDITION...
    name=$1
    shift
    if "$@"; then
        echo "ok - $name"
    else
        echo "FAIL - $name"
        failures=$((failures + 1))
    fi
}

row() { screen | sed -n "${1}p"; }
row_escapes() { screen_escapes | sed -n "${1}p"; }

# row_matches N REGEX / row_escapes_match N REGEX / screen_has_line TEXT
row_matches() { row "$1" | grep -q -- "$2"; }
row_escapes_match() { row_escapes "$1" | grep -q -- "$2"; }
screen_has_line() { screen | grep -qxF -- "$1"; }

finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
}
