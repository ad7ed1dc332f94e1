#!/bin/sh
# What the linker put into each engine, from its link map: every archive
# member and start file linked in must come from a library we name, with
# its licence, in pellix info (tools/targets.h), and none may be LGPL code
# linked statically (unibilium, glibc's libc.a or libm.a): an author may
# hand the viewers out under any terms. Shared libraries are the reader's
# own: on Linux glibc's alone.
# Usage: test_engine_links.sh PELLIX ENGINE...   (ENGINE.map beside each)
set -u
pellix=$1
shift
failures=0
fail() { echo "FAIL - $*"; failures=$((failures + 1)); }

# library FILE: the name pellix info gives the library a file belongs to;
# "LGPL ..." for LGPL code that must not be linked in; empty when unknown.
library() {
    case $1 in
    */libunibilium.a) echo "LGPL unibilium" ;;
    */x86_64-w64-mingw32/lib/libpthread.a) echo "winpthreads" ;;
    */libc.a | */libm.a | */libpthread.a | */libdl.a | */librt.a | */libresolv.a | */libmvec.a)
        echo "LGPL glibc" ;;
    */libstdc++.a | */libsupc++.a) echo "libstdc++" ;;
    */libgcc.a | */libgcc_eh.a | */crtbegin*.o | */crtend*.o) echo "libgcc" ;;
    */Scrt1.o | */crt1.o | */crti.o | */crtn.o | */libc_nonshared.a) echo "glibc's start files" ;;
    */libc.so* | */libm.so* | */libmvec.so* | */ld-linux*.so*) echo "glibc" ;;
    */crt2.o | */libmingw32.a | */libmingwex.a | */libmoldname.a | */libmsvcrt.a)
        echo "mingw-w64 runtime" ;;
    */x86_64-w64-mingw32/lib/lib*.a) echo "Windows system libraries" ;;
    esac
}

for engine in "$@"; do
    map=$engine.map
    [ -f "$map" ] || { fail "$engine: no link map $map"; continue; }
    info=$("$pellix" info "$engine") || { fail "$engine: pellix info"; continue; }
    # Archives that gave members, start files, and shared libraries the
    # program was linked against: each a file outside the build tree.
    files=$( (sed -n 's|^\(/[^ (]*\.a\)(.*|\1|p' "$map"
        sed -n 's|^LOAD \(/.*\.o\)$|\1|p; s|^LOAD \(/.*\.so[.0-9]*\)$|\1|p' "$map") | sort -u)
    [ -n "$files" ] || fail "$engine: its link map names no library at all"
    for file in $files; do
        name=$(library "$file")
        case $name in
        "") fail "$engine: $file is linked in, and pellix info names no library for it" ;;
        LGPL*) fail "$engine: $file (${name#LGPL }, under the LGPL) is linked in statically" ;;
        *) printf '%s\n' "$info" | grep -q "^library     \(.*, \)\?$name[ ,]" ||
            fail "$engine: pellix info does not name $name, which $file belongs to" ;;
        esac
    done
    [ "$failures" -eq 0 ] && echo "ok - $engine: $(echo "$files" | wc -l) files linked, each named in pellix info, none LGPL and static"
done
[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
