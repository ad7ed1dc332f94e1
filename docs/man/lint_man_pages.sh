#!/bin/sh
# Each built page: mandoc -Tlint, then man renders it as a reader gets it,
# in the POSIX locale and in a UTF-8 one. Any warning fails, and so does
# scdoc markup that reached the reader as text (_FILE_, *-o*). scdoc writes
# a paragraph macro after every heading and block, which mandoc reports and
# drops; that one message says nothing about our text and is let through.
# Usage: lint_man_pages.sh MANDOC MAN PAGE...
set -u
mandoc=$1
man=$2
shift 2
status=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for page in "$@"; do
    if [ ! -s "$page" ]; then
        echo "$page: missing or empty"
        status=1
        continue
    fi
    for locale in C C.UTF-8; do
        messages=$(LC_ALL=$locale "$mandoc" -Tlint -W warning "$page" 2>&1 |
            grep -v ': WARNING: skipping paragraph macro: ')
        rendered=$(LC_ALL=$locale MANWIDTH=80 MANPAGER=cat "$man" --warnings -l "$page" 2>&1 >"$out") ||
            rendered="$rendered (man failed)"
        slips=$(grep -n -e '_[A-Za-z0-9.+/-]*_' -e '\*[A-Za-z0-9.+/-][A-Za-z0-9.+/-]*\*' "$out")
        for m in "$messages" "$rendered" "${slips:+markup shown as text:
$slips}"; do
            if [ -n "$m" ]; then
                echo "$page (LC_ALL=$locale): $m"
                status=1
            fi
        done
    done
done
exit $status
