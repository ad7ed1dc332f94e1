#!/bin/sh
# Runs the browser test: playwright-core (pinned in package-lock.json) from
# the npm registry into the build folder once, Debian's chromium as the
# browser. Exit 77 (skipped) where either is missing.
# Usage: run_web_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
browser=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$browser" ] || ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "skipped: needs Debian's chromium, node and npm (tools/install-deps.sh installs them)"
    exit 77
fi
modules="$build/web-node"
if [ ! -f "$modules/node_modules/playwright-core/package.json" ] ||
    ! cmp -s "$source/tests/web/package-lock.json" "$modules/package-lock.json"; then
    mkdir -p "$modules"
    cp "$source/tests/web/package.json" "$source/tests/web/package-lock.json" "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH="$modules/node_modules" exec node "$source/tests/web/web_test.js" "$build" "$source"
