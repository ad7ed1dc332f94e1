#!/bin/sh
# The Debian packages as a user gets them: made by cpack, both unpacked into
# a temporary root; its pellix makes a viewer from another folder with the
# engine it finds in libexec, and one for every target whose
# engine pellix-engines carries; each shows the same first screen (under
# wine, qemu or here), the viewers write their text into a pipe, and man
# shows the installed pages.
# Usage: test_package.sh BUILD_DIR [CPACK [SOURCE_DIR]]
set -eu
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
source_dir=$(cd "${3:-$(dirname "$0")/../..}" && pwd)
. "$source_dir/tests/e2e/e2e_lib.sh"
tmp=$(mktemp -d)
trap 'cleanup; rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

"$cpack" -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack"; }
set -- "$tmp"/out/pellix_*.deb
[ -f "$1" ] || fail "no pellix_*.deb made"
deb=$1
version=$(dpkg-deb -f "$deb" Version)
# The engines of the other targets, where the build has any.
engines_deb=
set -- "$tmp"/out/pellix-engines_*.deb
if [ -f "$1" ]; then
    engines_deb=$1
    [ "$(dpkg-deb -f "$engines_deb" Architecture)" = all ] ||
        fail "pellix-engines is not Architecture: all"
    [ "$(dpkg-deb -f "$engines_deb" Version)" = "$version" ] ||
        fail "pellix-engines has another version than pellix"
    [ "$(dpkg-deb -f "$deb" Recommends)" = "pellix-engines (= $version)" ] ||
        fail "pellix does not recommend pellix-engines of its version: $(dpkg-deb -f "$deb" Recommends)"
    if dpkg-deb -c "$deb" | grep -q ' \./usr/lib/pellix/engines/'; then
        fail "the package pellix carries engines of other targets"
    fi
elif [ "${PELLIX_WEB_EXPECTED:-}${PELLIX_WINDOWS_EXPECTED:-}" != "" ]; then
    fail "no pellix-engines_*.deb made"
fi

# Debian's own checks: any error or warning fails, and so do the info tags
# of hardening, of sections a packaged program should not carry, and of
# overrides that name nothing lintian found (the engines' say why). Other
# info tags are left: spelling-error-in-binary reads words into machine
# code (pieces of message texts that instructions move), which changes with
# the compiler.
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on none --display-info --tag-display-limit 0 "$deb" $engines_deb >"$tmp/lintian.log" 2>&1 ||
        { cat "$tmp/lintian.log"; fail "lintian could not check the package"; }
    if grep -E -e '^[EW]: ' -e '^I: [^ ]+ (hardening-|binary-has-unneeded-section|unused-override)' \
        "$tmp/lintian.log" >"$tmp/lintian.tags"; then
        cat "$tmp/lintian.tags"
        fail "lintian finds fault with the package"
    fi
else
    fail "lintian is not installed (Debian package lintian)"
fi

# The libraries the programs link, found by dpkg-shlibdeps: the C library
# (the programs read terminal descriptions with our own code).
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6; do
    case ", $depends" in
    *", $lib "* | *", $lib,"*) ;;
    *) fail "Depends does not name $lib: $depends" ;;
    esac
done

root=$tmp/root
for package in "$deb" $engines_deb; do
    dpkg-deb -x "$package" "$root"
done
engines=$root/usr/lib/pellix/engines
bin=$root/usr/bin
for f in bin/pellix bin/pellix-manual-viewer bin/pellix-form-viewer bin/pellix-tour-viewer \
    libexec/pellix/pellix-engine; do
    [ -x "$root/usr/$f" ] || fail "usr/$f is not in the package"
done

# The docs are those of users and authors, with the names installed: the
# set below and nothing else, no path of the build tree or developer tool,
# and every file a doc links to is there.
doc=$root/usr/share/doc/pellix
for f in README.md authors-guide.md source-format.md markdown.md printing.md windows.md copyright \
    changelog.gz examples/tour.txt; do
    [ -f "$doc/$f" ] || fail "no $f in the docs"
done
extra=$(cd "$doc" && find . -type f | sed 's|^\./||' | grep -v -x -e README.md -e authors-guide.md \
    -e source-format.md -e markdown.md -e printing.md -e windows.md -e copyright -e changelog.gz \
    -e examples/tour.txt \
    -e examples/tour.html || true)
[ -z "$extra" ] || fail "docs that are not for users: $extra"
if grep -n -E 'build/|make-image|unit test|ctest|tools/|docs/|tests/|\.cpp\b' "$doc"/*.md; then
    fail "the docs above speak of the build tree"
fi
for md in "$doc"/*.md; do
    for target in $(grep -o '](\([^)#]*\))' "$md" | sed 's/^](//; s/)$//' | grep -v -e '^[a-z]*:' -e '^$'); do
        [ -e "$doc/$target" ] || fail "$(basename "$md") links to $target, which is not installed"
    done
done
if [ -n "$engines_deb" ]; then
    for f in copyright changelog.gz; do
        [ -f "$root/usr/share/doc/pellix-engines/$f" ] || fail "pellix-engines has no $f"
    done
fi
gzip -dc "$doc/changelog.gz" >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
    fail "the changelog's last entry is not the package's version"

# What a made viewer needs on a reader's machine: the engine's libraries,
# all of them parts of the C library package.
others=$(readelf -d "$root/usr/libexec/pellix/pellix-engine" |
    sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v -e '^libc\.so\.' -e '^libm\.so\.' -e '^ld-linux' || true)
[ -z "$others" ] || fail "the engine needs more than the C library: $others"
# The build's engine is the installed one, stripped the same way: what
# build/pellix makes is what the installed pellix makes.
cmp -s "$build/pellix-engine" "$root/usr/libexec/pellix/pellix-engine" ||
    fail "the build's pellix-engine is not the installed one"
# Built-Using names the source packages whose code the engines carry.
built_using=$(dpkg-deb -f "$deb" Built-Using)
case $built_using in *"gcc-12 (= "*) ;; *) fail "pellix has no Built-Using of gcc-12: '$built_using'" ;; esac
if [ -n "$engines_deb" ] && [ -f "$build/windows/pellix-engine.exe" ]; then
    built_using=$(dpkg-deb -f "$engines_deb" Built-Using)
    for source in gcc-mingw-w64 mingw-w64; do
        case $built_using in *"$source (= "*) ;; *) fail "pellix-engines has no Built-Using of $source: '$built_using'" ;; esac
    done
fi

# From a folder of its own: no engine beside the source or the current folder.
mkdir "$tmp/work"
cd "$tmp/work"
cat >doc.txt <<'DOC'
status: 0x0A
text: 0x1F
highlight: 0x1E
title: yes
---
#Package check
{label top}Menu
  1{link end} To the {b}end{/b}
	tabbed line
{label end}The end. Back: 1{link top}
DOC
"$bin/pellix" build doc.txt -o doc-viewer >build.log 2>&1 || { cat build.log; fail "pellix build"; }

# Pipe mode: the body as plain text, markup and link digits gone, the tab as blanks.
printf 'Menu\n  1 To the end\n        tabbed line\nThe end. Back: 1\n' >expected.txt
./doc-viewer >text.txt || fail "the made viewer exits with $? in pipe mode"
cmp -s expected.txt text.txt || { diff expected.txt text.txt; fail "the made viewer's text"; }

# The web page, where the package carries the web engine: made the same way,
# with the document inside once.
if [ -f "$engines/web/pellix-engine.html" ]; then
    "$bin/pellix" build --web doc.txt -o doc.html >web.log 2>&1 || { cat web.log; fail "pellix build --web"; }
    head -c 15 doc.html | grep -q '<!DOCTYPE html>' || fail "doc.html is not a web page"
    "$bin/pellix" extract doc.html -o back.txt || fail "pellix extract of the web page"
    "$bin/pellix" extract doc-viewer -o back-native.txt || fail "pellix extract of the viewer"
    # Past the first line, which names the file extracted from.
    tail -n +2 back.txt >back.body
    tail -n +2 back-native.txt >back-native.body
    cmp -s back.body back-native.body || fail "the web page carries another document than the viewer"
    [ -f "$root/usr/share/doc/pellix/examples/tour.html" ] || fail "no examples/tour.html in the docs"
elif [ "${PELLIX_WEB_EXPECTED:-}" = 1 ]; then
    fail "the package has no web engine page"
fi

# The Windows viewer, where the packages carry the Windows engine: found in
# the engines' folder, named .exe, and it carries the same document.
if [ -f "$engines/windows-x86_64/pellix-engine.exe" ]; then
    "$bin/pellix" targets >targets.txt || fail "pellix targets"
    grep -qx "windows-x86_64  installed: $engines/windows-x86_64/pellix-engine.exe" targets.txt ||
        { cat targets.txt; fail "pellix targets does not name the installed Windows engine"; }
    "$bin/pellix" build --target windows-x86_64 doc.txt -o doc.exe >win.log 2>&1 ||
        { cat win.log; fail "pellix build --target windows-x86_64"; }
    [ -x doc.exe ] || fail "the Windows viewer is not doc.exe"
    "$bin/pellix" info doc.exe | grep -qx 'target      windows-x86_64' ||
        fail "pellix info does not name the Windows target"
    "$bin/pellix" extract doc.exe -o back-win.txt || fail "pellix extract of the Windows viewer"
    "$bin/pellix" extract doc-viewer -o back-native.txt || fail "pellix extract of the viewer"
    tail -n +2 back-win.txt >back-win.body
    tail -n +2 back-native.txt >back-native.body
    cmp -s back-win.body back-native.body || fail "the Windows viewer carries another document"
elif [ "${PELLIX_WINDOWS_EXPECTED:-}" = 1 ]; then
    fail "the package has no Windows engine"
fi

# One command, a viewer for every target whose engine the packages carry:
# pellix --version names each engine where it was installed, info reads
# each viewer's target and engine version, and each carries the document.
mkdir all
"$bin/pellix" build --target all doc.txt -o all >all.log 2>&1 || { cat all.log; fail "pellix build --target all"; }
"$bin/pellix" --version >version.txt || fail "pellix --version"
"$bin/pellix" extract doc-viewer | tail -n +2 >native.body
made=linux-x86_64
for place in "$engines"/*/*; do
    if [ -e "$place" ]; then made="$made $(basename "$(dirname "$place")")"; fi
done
for t in $made; do
    engine=$root/usr/libexec/pellix/pellix-engine
    [ "$t" = linux-x86_64 ] || engine=$(ls "$engines/$t"/*)
    grep -qx "  $t *version $version  $engine" version.txt ||
        { cat version.txt; fail "pellix --version does not list $engine"; }
    viewer=$(ls all/doc-"$t"*) || fail "no viewer for $t"
    "$bin/pellix" info "$viewer" >info.txt || fail "pellix info $viewer"
    grep -qx "target      $t" info.txt && grep -q "^engine      version $version, " info.txt ||
        { cat info.txt; fail "pellix info of $viewer"; }
    "$bin/pellix" extract "$viewer" | tail -n +2 >back.body
    cmp -s back.body native.body || fail "the viewer for $t carries another document"
done

# The Linux viewers write their text into a pipe, on their machine or
# under its emulator (binfmt is not relied on: qemu is called by name, with
# the target's C library folder).
emulator() {  # emulator TARGET: what runs its programs here; empty for this machine's
    case $1 in
    linux-arm64) echo "qemu-aarch64 -L /usr/aarch64-linux-gnu" ;;
    linux-riscv64) echo "qemu-riscv64 -L /usr/riscv64-linux-gnu" ;;
    esac
}
for t in $made; do
    case $t in linux-*) ;; *) continue ;; esac
    qemu=$(emulator "$t")
    if [ -n "$qemu" ] && ! command -v "${qemu%% *}" >/dev/null; then
        fail "no ${qemu%% *} to run the $t viewer (Debian package qemu-user)"
    fi
    $qemu ./all/doc-$t >text-$t.txt || fail "the $t viewer exits with $? in pipe mode"
    cmp -s expected.txt text-$t.txt || { diff expected.txt text-$t.txt; fail "the $t viewer's text"; }
done

# The first screen of each viewer in a terminal is the headless back end's
# for the same document: here, under qemu, and under wine in its console.
if [ -x "$build/tests/web-reference" ] && command -v tmux >/dev/null; then
    "$build/tests/web-reference" doc.txt "" |
        sed 's/^{"rows":\["//; s/"\],"attrs".*//; s/","/\n/g; s/\\"/"/g; s/\\\\/\\/g' |
        sed 's/ *$//' >first-screen.txt
    # Wine's settings before the first tmux server starts, which its panes inherit.
    wine_build=$build
    . "$source_dir/tests/windows/wine_env.sh"
    shows_expected() { screen | sed 's/ *$//' | diff -q - first-screen.txt >/dev/null; }
    shows_as_expected() { screen | sed 's/ *$//' | diff - first-screen.txt; }
    for t in $made; do
        case $t in
        linux-*) command="$(emulator "$t") ./all/doc-$t" ;;
        windows-x86_64)
            command -v wine >/dev/null || { echo "skipped: no wine to run the $t viewer"; continue; }
            command="wine ./all/doc-$t.exe" ;;
        *) continue ;;
        esac
        start $command
        wait_until shows_expected || true
        check "$t: the first screen" shows_as_expected
        keys Escape
        wait_for "EXIT="
        check "$t: Esc ends with 0" screen_has_line "EXIT=0"
    done
    finish
elif [ "${PELLIX_WINDOWS_EXPECTED:-}" = 1 ]; then
    fail "no tests/web-reference or tmux to hold the screens to"
fi

# The author's guide's first example, as a reader copies it from the
# installed guide: it checks clean, even with --strict, and builds.
awk '/^```$/ { if (inside) exit; inside = 1; next } inside' "$doc/authors-guide.md" >hello.txt
"$bin/pellix" check --strict hello.txt || fail "the author's guide's example does not check clean"
"$bin/pellix" build hello.txt -o hello >/dev/null 2>&1 && ./hello | grep -q 'My first document' ||
    fail "the author's guide's example does not make a viewer"

# The manual page's example as written: a viewer named as a command.
PATH="$bin:$PATH" "$bin/pellix" extract pellix-manual-viewer -o manual-source.txt 2>where.txt ||
    { cat where.txt; fail "pellix extract pellix-manual-viewer"; }
grep -q "reading $bin/pellix-manual-viewer, found in PATH" where.txt ||
    { cat where.txt; fail "pellix extract does not say where it found the viewer"; }
grep -q 'Keeper of the Lamp Tower' manual-source.txt || fail "the extracted source is not the manual"

# The shipped viewers carry the documents of the build's own.
for v in manual form tour; do
    "$bin/pellix-$v-viewer" >"$v.txt" || fail "pellix-$v-viewer exits with $? in pipe mode"
    "$build/$v-viewer" >"$v-build.txt"
    [ -s "$v.txt" ] || fail "pellix-$v-viewer wrote nothing"
    cmp -s "$v.txt" "$v-build.txt" || fail "pellix-$v-viewer writes another text than $v-viewer"
done
grep -q 'Keeper of the Lamp Tower' manual.txt || fail "the manual's text is not the manual"

# The pages through man, and the viewers' page under each viewer's name.
man_page() {  # man_page NAME: the page rendered as plain text, silently in either locale
    for locale in C C.UTF-8; do
        MANPAGER=cat MANWIDTH=80 LC_ALL=$locale man -l "$root/usr/share/man/man1/$1.1.gz" \
            >"$tmp/man.out" 2>"$tmp/man.err" || { cat "$tmp/man.err"; fail "man -l $1.1"; }
        [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man -l $1.1 warns with LC_ALL=$locale"; }
    done
    cat "$tmp/man.out"
}
man_page pellix >pellix.man
grep -q '^NAME' pellix.man || fail "pellix(1) shows no NAME section"
grep -q 'pellix - check document sources' pellix.man || fail "pellix(1) has not its name line"
grep -q 'EXIT STATUS' pellix.man || fail "pellix(1) shows no EXIT STATUS"
for v in pellix-viewer pellix-manual-viewer pellix-form-viewer pellix-tour-viewer; do
    man_page $v >$v.man
    grep -q 'PELLIX_PRINTER' $v.man || fail "$v(1) does not show the viewers' page"
done
echo "package test passed"
