#!/bin/sh
# Markdown made to exhaust pellix: each source finishes check and build
# inside a generous bound of time and memory (the timings are in bench/).
# Usage: test_hostile_markdown.sh BUILD_DIR
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"; cleanup' EXIT

# generate NAME PIECE: the head read from standard input, then PIECE again
# and again up to about 1 MiB, the most pellix reads.
generate() {
    cat >"$work/$1.md"
    awk -v n="$(wc -c <"$work/$1.md")" -v piece="$2" 'BEGIN {
        for (; n + length(piece) <= 1040000; n += length(piece))
            printf "%s", piece
        printf "\n"
    }' >>"$work/$1.md"
}
# table N CELL: a header of N cells and its delimiter row.
table() {
    for cell in h -; do
        awk -v n="$1" -v cell="$cell" 'BEGIN { for (i = 0; i < n; i++) printf "|%s", cell; print "|" }'
    done
}

generate quotes ">" </dev/null  # 1 MiB of quotes in quotes, on one line
generate lists "- " </dev/null
# Emphasis in emphasis: half a mebibyte of openers, then the closers.
awk 'BEGIN { for (i = 0; i < 520000; i++) printf "*"; printf "a" }' | generate emphasis "*"
generate images "![a" </dev/null
# Short rows, which cmark-gfm fills to the header's width.
table 100 | generate table-100 "x
"
table 1000 | generate table-1000 "x
"
# More cells a row than cmark-gfm reads in linear time.
table 100000 | generate wide-table "x|x|x|x|x|x|x|x|x|x|
"
generate headings "# Same

" </dev/null
printf '# B\n\n' | generate links "[a](#b) [c](https://e.example/) "

# Several times what these take (a fraction of a second), and far less than
# any took before it was bounded: a crash, gigabytes, or a minute.
for f in quotes lists emphasis images table-100 table-1000 wide-table headings links; do
    for command in check build; do
        set +e
        (
            ulimit -v 1000000
            if [ "$command" = check ]; then
                exec timeout 20 "$build/pellix" check "$work/$f.md"
            fi
            exec timeout 20 "$build/pellix" build "$work/$f.md" -o "$work/viewer" \
                --engine "$build/pellix-engine"
        ) >/dev/null 2>"$work/$f.$command"
        status=$?
        set -e
        # 0 or 1: a viewer, or the reasons why not.
        check "$command $f: exit $status" [ "$status" -le 1 ]
    done
done
check "nesting is told of once" [ "$(grep -c 'nested deeper than 20 levels' "$work/quotes.check")" -eq 1 ]
check "rows past the capacity are told of" grep -q 'rows from here on are left out' "$work/table-1000.check"
check "so is a table too wide for cmark-gfm" grep -q 'columns is read as text' "$work/wide-table.check"
finish
