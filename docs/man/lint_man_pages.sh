#!/bin/sh
# mandoc -Tlint on each built page: any warning fails. scdoc writes a
# paragraph macro after every heading and block, which mandoc reports and
# drops; that one message says nothing about our text and is let through.
# Usage: lint_man_pages.sh MANDOC PAGE...
set -u
mandoc=$1
shift
status=0
for page in "$@"; do
    if [ ! -s "$page" ]; then
        echo "$page: missing or empty"
        status=1
        continue
    fi
    messages=$("$mandoc" -Tlint -W warning "$page" 2>&1 | grep -v ': WARNING: skipping paragraph macro: ')
    if [ -n "$messages" ]; then
        echo "$messages"
        status=1
    fi
done
exit $status
