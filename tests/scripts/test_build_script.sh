#!/bin/sh
# tools/build.sh on machines it cannot simply install on: a user without
# root and without sudo, a machine without dpkg. Stub id, dpkg, apt-get,
# sudo and cmake stand first (and alone) on PATH; nothing is installed or
# built. Usage: test_build_script.sh SOURCE_DIR
set -u
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# A PATH of its own: the few real tools the scripts use, and the stubs.
make_path() {  # make_path DIR WITH_DPKG WITH_SUDO
    mkdir -p "$1"
    for tool in dirname grep; do
        ln -s "$(command -v $tool)" "$1/$tool"
    done
    cat >"$1/id" <<'STUB'
#!/bin/sh
[ "$1" = -u ] && echo "$STUB_UID"
STUB
    cat >"$1/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$STUB_LOG"
STUB
    cat >"$1/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_LOG"
STUB
    if [ "$2" = yes ]; then
        # dpkg -s PACKAGE: installed, unless named in STUB_MISSING.
        cat >"$1/dpkg" <<'STUB'
#!/bin/sh
[ "$1" = -s ] || exit 2
for m in $STUB_MISSING; do
    if [ "$m" = "$2" ]; then
        echo "dpkg-query: package '$2' is not installed" >&2
        exit 1
    fi
done
printf 'Package: %s\nStatus: install ok installed\n' "$2"
STUB
    fi
    if [ "$3" = yes ]; then
        cat >"$1/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$STUB_LOG"
"$@"
STUB
    fi
    chmod +x "$1"/*
}

fail() {
    echo "FAIL [$name]: $*"
    echo "--- output:"; cat "$out"
    echo "--- commands:"; cat "$log"
    failures=$((failures + 1))
}

# name | uid | dpkg | sudo | missing packages | exit | a line the output must hold
# | the commands that must run, split by ';' ("-": no command at all)
while IFS='|' read -r name uid dpkg sudo missing want_rc want_out want_log; do
    [ -z "$name" ] && continue
    case $name in \#*) continue ;; esac
    dir=$tmp/$name
    make_path "$dir/bin" "$dpkg" "$sudo"
    out=$dir/output
    log=$dir/commands
    : >"$log"
    env -i PATH="$dir/bin" HOME="$dir" STUB_UID="$uid" STUB_MISSING="$missing" STUB_LOG="$log" \
        /bin/sh "$src/tools/build.sh" >"$out" 2>&1
    rc=$?
    [ "$rc" -eq "$want_rc" ] || fail "exit code $rc, expected $want_rc"
    if [ -n "$want_out" ] && ! grep -qxF -- "$want_out" "$out"; then
        fail "no line '$want_out' in the output"
    fi
    if [ "$want_log" = "-" ]; then
        [ -s "$log" ] && fail "ran commands, expected none"
    else
        echo "$want_log" | tr ';' '\n' | while read -r command; do
            grep -qxF -- "$command" "$log" || echo "$command"
        done >"$dir/not-run"
        [ -s "$dir/not-run" ] && fail "did not run: $(cat "$dir/not-run")"
    fi
done <<'CASES'
# Without root or sudo: the exact line to run as root, and nothing built.
# Packages only the tests need are not asked for.
user-no-sudo-one-missing|1000|yes|no|libgtest-dev tmux libcmark-gfm-dev|1|apt-get install libcmark-gfm-dev|-
user-no-sudo-two-missing|1000|yes|no|ninja-build clang scdoc|1|apt-get install ninja-build scdoc|-
# Without dpkg: what to install is named, and the build is tried anyway.
no-dpkg|1000|no|no|libcmark-gfm-dev|0|  scdoc (for the manual pages), cmark-gfm with its extensions|cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_TESTS=OFF;cmake --build build
# Everything there: straight to the build.
user-nothing-missing|1000|yes|no|libgtest-dev clang|0||cmake --build build
# Root installs with apt-get, a user through sudo; then the build.
root-missing|0|yes|no|libcmark-gfm-dev|0||apt-get install -y -qq libcmark-gfm-dev;cmake --build build
user-sudo-missing|1000|yes|yes|libcmark-gfm-dev|0||sudo apt-get install -y -qq libcmark-gfm-dev;cmake --build build
CASES

[ "$failures" -eq 0 ] && echo "all cases passed"
exit $((failures > 0))
