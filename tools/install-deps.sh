#!/bin/sh
# Installs the Debian packages pellix needs, when they are missing:
#   tools/install-deps.sh --build   what building the programs needs
#   tools/install-deps.sh           that and what the tests, fuzzers and the package need
#   tools/install-deps.sh --bench   that and the benchmarks
# As root it runs apt-get, otherwise through sudo; without either it prints
# the apt-get line to run and fails. Without dpkg it names what to install
# and lets the build try.
set -eu
build_packages="cmake ninja-build g++ pkg-config scdoc libcmark-gfm-dev libcmark-gfm-extensions-dev"
build_tools="cmake 3.25 or later, Ninja, g++ 12 or clang 14 (C++20), pkg-config,
  scdoc (for the manual pages), cmark-gfm with its extensions
  (static archives and headers, for Markdown sources)"
test_packages="libunibilium-dev libvterm-dev libgtest-dev ncurses-term tmux cups cups-client clang libclang-rt-14-dev
  mandoc man-db dpkg-dev file lintian emscripten chromium g++-mingw-w64-x86-64-posix wine wine64
  g++-aarch64-linux-gnu g++-riscv64-linux-gnu qemu-user"
test_tools="unibilium with its headers (what the terminfo reader is held to), GoogleTest, libvterm with its headers, the whole terminfo database (ncurses-term),
  tmux, CUPS, clang with libFuzzer, mandoc, man, dpkg-shlibdeps, file, lintian, Emscripten, Chromium, npm,
  mingw-w64 (posix), wine, the cross compilers for arm64 and riscv64 Linux, qemu-user"
case "${1:-}" in
--build)
    needed=$build_packages
    tools=$build_tools ;;
"")
    needed="$build_packages $test_packages"
    tools="$build_tools, $test_tools" ;;
--bench)
    needed="$build_packages $test_packages libbenchmark-dev libncurses-dev"
    tools="$build_tools, $test_tools, Google Benchmark, ncurses" ;;
*)
    echo "usage: tools/install-deps.sh [--build | --bench]" >&2
    exit 2 ;;
esac

if ! command -v dpkg >/dev/null 2>&1; then
    echo "install-deps: no dpkg here, so nothing is checked or installed. Install:" >&2
    echo "  $tools" >&2
    exit 0
fi

missing=""
for p in $needed; do
    # dpkg -s succeeds for removed packages whose files are left; the status says.
    dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed$' || missing="$missing $p"
done
# The browser test's playwright-core comes from npm; some node builds carry npm.
if [ "${1:-}" != "--build" ] && ! command -v npm >/dev/null 2>&1; then
    missing="$missing nodejs npm"
fi
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=""
elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd="sudo"
else
    echo "install-deps: these packages are missing:$missing" >&2
    echo "install-deps: not root and no sudo; as root, run:" >&2
    echo "apt-get install$missing"
    exit 1
fi
echo "installing:$missing"
$sudo_cmd apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq $missing
