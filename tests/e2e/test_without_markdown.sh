#!/bin/sh
# A pellix built without cmark-gfm: Markdown sources are refused, non-zero,
# with what to install; our own format is read as ever.
# Usage: test_without_markdown.sh PELLIX ENGINE
. "$(dirname "$0")/e2e_lib.sh"
pellix=$1
engine=$2
work=$(mktemp -d)
trap 'rm -rf "$work"; cleanup' EXIT

. "$(dirname "$0")/cli_lib.sh"

install="install Debian's libcmark-gfm-dev and libcmark-gfm-extensions-dev"
printf '# Guide\n\nDo it.\n' >"$work/guide.md"
printf 'status: 1\ntext: 2\nhighlight: 3\n---\nfine\n' >"$work/ok.txt"

check "check of a .md fails" status_is 1 "$pellix" check "$work/guide.md"
check "and says what to install" said "$install"
check "build of a .md fails" status_is 1 "$pellix" build "$work/guide.md" -o "$work/guide" --engine "$engine"
check "and says what to install" said "$install"
check "and writes nothing" absent "$work/guide"
check "--from markdown is refused too" status_is 1 "$pellix" check --from markdown "$work/ok.txt"
check "our own format is read" status_is 0 "$pellix" check "$work/ok.txt"
finish
