#!/bin/sh
# The size of each engine a pellix finds (the ones pellix --version lists):
# the file's bytes, and the engine's as pellix info counts them (for the
# web page, the WebAssembly inside it). Sizes are exact; no timing.
# Usage: bench/engine_sizes.sh [PELLIX]   (default: build/pellix)
set -eu
pellix=${1:-build/pellix}
"$pellix" --version >/dev/null || exit 1
printf '%-16s %12s %12s  %s\n' target "file bytes" "engine bytes" file
"$pellix" --version | sed -n 's/^  \([^ ]*\) *version [^ ]*  \(.*\)$/\1 \2/p' |
    while read -r target file; do
        engine=$("$pellix" info "$file" | sed -n 's/^engine      version [^,]*, \([0-9]*\) bytes.*/\1/p')
        [ -n "$engine" ] || { echo "pellix info does not size $file" >&2; exit 1; }
        printf '%-16s %12s %12s  %s\n' "$target" "$(wc -c <"$file")" "$engine" "$file"
    done
