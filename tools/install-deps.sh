#!/bin/sh
# Installs what building and testing pellix needs, when it is missing (Debian).
set -eu
needed="cmake ninja-build g++ pkg-config libunibilium-dev libvterm-dev libgtest-dev tmux cups cups-client clang libclang-rt-14-dev emscripten chromium"
[ "${1:-}" = "--bench" ] && needed="$needed libbenchmark-dev libncurses-dev"
missing=""
for p in $needed; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
# The browser test's playwright-core comes from npm; some node builds carry npm.
command -v npm >/dev/null 2>&1 || missing="$missing nodejs npm"
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq $missing
