#!/bin/sh
# pellix on the command line: exit statuses, programs identical to the
# build's, round trips through extract, and the refusals.
# Usage: test_author_cli.sh BUILD_DIR SOURCE_DIR [markdown|no-markdown]
# (no-markdown: a build without cmark-gfm, whose refusal
# test_without_markdown.sh checks)
. "$(dirname "$0")/e2e_lib.sh"
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
markdown=${3:-markdown}
pellix="$build/pellix"
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"; cleanup' EXIT

. "$(dirname "$0")/cli_lib.sh"
quiet() { [ ! -s "$work/out" ] || { cat "$work/out"; return 1; }; }
same() { cmp "$1" "$2"; }
no_temporary_files() { [ -z "$(find "$1" -name '.*.??????' 2>/dev/null)" ]; }

header="status: 1
text: 2
highlight: 3
---"
printf '%s\nfine\n' "$header" >"$work/ok.txt"
printf '%s\nsee {link 9}\n' "$header" >"$work/broken.txt"
printf '%s\n{b}left on\n' "$header" >"$work/warned.txt"
printf '%s\ncaf\351\n' "$header" >"$work/latin1.txt"

# Usage
check "--version" status_is 0 "$pellix" --version
check "the version is the project's" said "pellix 4.4"
check "--help" status_is 0 "$pellix" --help
check "help lists the commands" said "pellix extract PROGRAM [-o SOURCE]"
check "no command" status_is 2 "$pellix"
check "unknown command" status_is 2 "$pellix" make "$work/ok.txt"
check "build without -o" status_is 2 "$pellix" build "$work/ok.txt"
check "two sources" status_is 2 "$pellix" check "$work/ok.txt" "$work/ok.txt"
check "--engine outside build" status_is 2 "$pellix" check --engine x "$work/ok.txt"
check "unknown option" status_is 2 "$pellix" check -x "$work/ok.txt"
cp "$work/ok.txt" "$work/keep.txt"
check "output over the source" status_is 2 "$pellix" build "$work/keep.txt" -o "$work/keep.txt"
check "leaves the source" cmp "$work/ok.txt" "$work/keep.txt"
check "usage errors point to the command's --help" said "Try 'pellix build --help'."

# Checking
for s in images/manual.txt images/order-form.txt examples/tour.txt; do
    check "$s checks clean" status_is 0 "$pellix" check "$src/$s"
    check "$s: nothing said" quiet
done
check "a broken link is a problem" status_is 1 "$pellix" check "$work/broken.txt"
check "in a compiler's words" \
    said "$work/broken.txt:5:5: error: this link leads to line 9, but the document has 1 line"
check "a warning alone passes" status_is 0 "$pellix" check "$work/warned.txt"
check "and is shown" said "$work/warned.txt:5:1: warning: {b} is still on"
check "--strict fails on it" status_is 1 "$pellix" check --strict "$work/warned.txt"
printf '%s\nIt\342\200\231s \342\200\234so\342\200\235\n' "$header" >"$work/quotes.txt"
check "typographic quotes" status_is 1 "$pellix" check "$work/quotes.txt"
check "get a plain replacement" \
    said "$work/quotes.txt:5:3: error: character U+2019 has no code page 437 byte; write '''"
check "which --fix-typography makes" status_is 0 "$pellix" build --fix-typography \
    "$work/quotes.txt" -o "$work/quoted" --engine "$build/pellix-engine"
"$pellix" extract "$work/quoted" >"$work/quoted.txt"
check "into plain quotes" grep -qxF "It's \"so\"" "$work/quoted.txt"
printf '%s\n1{link 2} One\nSee {link 1}\n' "$header" >"$work/pick.txt"
check "a link that becomes a pick" status_is 0 "$pellix" check "$work/pick.txt"
check "is a warning" said "$work/pick.txt:6:5: warning: this link becomes the menu pick Alt-2"
check "a missing source" status_is 1 "$pellix" check "$work/none.txt"
check "is named" said "$work/none.txt: error: cannot open"

# The build's programs, made again without a compiler
check "manual on the form's engine" \
    status_is 0 "$pellix" build "$src/images/manual.txt" -o "$work/m" --engine "$build/form-viewer"
check "is the build's manual-viewer" same "$work/m" "$build/manual-viewer"
check "and can be run" [ -x "$work/m" ]
check "form on the default engine" \
    status_is 0 "$pellix" build "$src/images/order-form.txt" -o "$work/f"
check "is the build's form-viewer" same "$work/f" "$build/form-viewer"
check "tour on the manual's engine" \
    status_is 0 "$pellix" build "$src/examples/tour.txt" -o "$work/t" --engine "$build/manual-viewer"
check "is the build's tour-viewer" same "$work/t" "$build/tour-viewer"

# Round trips
for p in manual-viewer form-viewer tour-viewer; do
    check "extract $p" status_is 0 "$pellix" extract "$build/$p" -o "$work/$p.txt"
    check "build it again" status_is 0 "$pellix" build "$work/$p.txt" -o "$work/$p" \
        --engine "$build/pellix-engine"
    check "$p comes back" same "$work/$p" "$build/$p"
done
check "extract to standard output" status_is 0 "$pellix" extract "$build/tour-viewer"
check "gives the source" said "fA Guided Tour of the pellix Viewer"
check "info" status_is 0 "$pellix" info "$build/tour-viewer"
check "shows the picks" said "menu picks  9 (Alt-1..9; Alt-0 the main menu)"

# Refusals leave nothing behind, and an existing program as it was
echo "the old program" >"$work/old"
cat "$build/pellix-engine" "$build/pellix-engine" >"$work/two-images"
check "an engine without an image" \
    status_is 1 "$pellix" build "$work/ok.txt" -o "$work/old" --engine "$pellix"
check "is refused" said "$pellix: error: no document image in this file"
check "an engine with two images" \
    status_is 1 "$pellix" build "$work/ok.txt" -o "$work/old" --engine "$work/two-images"
check "is refused" said "2 document images in this file"
check "a missing engine" \
    status_is 1 "$pellix" build "$work/ok.txt" -o "$work/old" --engine "$work/nothing"
check "a source with errors" \
    status_is 1 "$pellix" build "$work/broken.txt" -o "$work/old" --engine "$build/pellix-engine"
check "a warning under --strict" status_is 1 "$pellix" build --strict "$work/warned.txt" \
    -o "$work/old" --engine "$build/pellix-engine"
check "a source that is not UTF-8" \
    status_is 1 "$pellix" build "$work/latin1.txt" -o "$work/old" --engine "$build/pellix-engine"
check "is refused once, with its place" \
    said "$work/latin1.txt:5:4: error: the source is not valid UTF-8 (byte 0xE9 here)"
check "the old program is untouched" [ "$(cat "$work/old")" = "the old program" ]
check "a missing output folder" status_is 1 "$pellix" build "$work/ok.txt" \
    -o "$work/no/such/viewer" --engine "$build/pellix-engine"
check "is named" said "the folder '$work/no/such' does not exist"
check "extract into a missing folder" \
    status_is 1 "$pellix" extract "$build/form-viewer" -o "$work/no/such.txt"

# A read-only folder: root writes anyway, so an unprivileged user tries.
mkdir "$work/locked"
cp "$pellix" "$build/pellix-engine" "$work/"
chmod 755 "$work/pellix" "$work/pellix-engine"
chmod 644 "$work/ok.txt"
chmod 555 "$work/locked"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
check "a read-only output folder" \
    status_is 1 $as_user "$work/pellix" build "$work/ok.txt" -o "$work/locked/viewer"
check "is refused" said "cannot write in the folder '$work/locked': Permission denied"
check "and stays empty" [ -z "$(ls -A "$work/locked")" ]
# Argument forms: each a row of expected status and what it says or writes.
extracted="$work/forms.txt"
"$pellix" extract "$build/tour-viewer" -o "$extracted"
forms_ok() {  # forms_ok NAME ARGS...: extract with these arguments gives the tour's source
    rm -f "$work/form-out"
    name=$1
    shift
    check "$name" status_is 0 "$pellix" "$@"
    check "$name writes the source" same "$work/form-out" "$extracted"
}
forms_ok "-oFILE" extract "-o$work/form-out" "$build/tour-viewer"
forms_ok "--output FILE" extract --output "$work/form-out" "$build/tour-viewer"
forms_ok "--output=FILE" extract "--output=$work/form-out" "$build/tour-viewer"
forms_ok "options after --" extract -o "$work/form-out" -- "$build/tour-viewer"
check "-o - is standard output" status_is 0 "$pellix" extract -o - "$build/tour-viewer"
check "the source, not a file named -" same "$work/out" "$extracted"
check "and no file named -" absent ./-
check "check - reads standard input" status_is 1 sh -c '"$1" check - <"$2"' sh "$pellix" \
    "$work/broken.txt"
check "named <stdin>" said "<stdin>:5:5: error: this link leads to line 9"
cat "$extracted" | "$pellix" build - -o "$work/from-stdin" --engine "$build/pellix-engine"
check "build - builds standard input" same "$work/from-stdin" "$build/tour-viewer"
check "build -o - refused" status_is 2 "$pellix" build "$work/ok.txt" -o -
check "info - refused" status_is 2 "$pellix" info -
check "build --help" status_is 0 "$pellix" build --help
check "shows build's usage" said "usage: pellix build SOURCE -o PROGRAM"
check "extract -h" status_is 0 "$pellix" extract -h
check "shows extract's usage" said "usage: pellix extract PROGRAM [-o SOURCE]"
check "-o without its name" status_is 2 "$pellix" extract "$build/tour-viewer" -o
check "is named" said "'-o' needs a file name"
check "an option of another command" status_is 2 "$pellix" info -o x "$build/tour-viewer"
check "is named" said "'-o/--output' is not an option of 'info'"

# The engine without --engine: beside pellix, then ../lib/pellix/engines/TARGET/,
# then ../libexec/pellix/.
mkdir -p "$work/inst/bin" "$work/inst/libexec/pellix"
cp "$pellix" "$work/inst/bin/pellix"
check "no engine anywhere" status_is 1 "$work/inst/bin/pellix" build "$work/ok.txt" \
    -o "$work/inst/v"
check "names every place" \
    said "no engine for linux-x86_64: neither $work/inst/bin/pellix-engine, $work/inst/lib/pellix/engines/linux-x86_64/pellix-engine nor $work/inst/libexec/pellix/pellix-engine exists"
check "another target" status_is 1 "$work/inst/bin/pellix" build --target windows-x86_64 \
    "$work/ok.txt" -o "$work/inst/v.exe"
if [ -f "$build/windows/pellix-engine.exe" ]; then
    check "names the package that brings it" said "install the package pellix-engines"
else
    check "names the option that brings it" said "the build option PELLIX_WINDOWS will bring it"
fi
check "--version without engines" status_is 0 "$work/inst/bin/pellix" --version
check "says there are none" said "engines: none found"
cp "$build/form-viewer" "$work/inst/libexec/pellix/pellix-engine"
check "the installed layout" status_is 0 "$work/inst/bin/pellix" build \
    "$src/images/manual.txt" -o "$work/inst/v"
check "uses libexec's engine" same "$work/inst/v" "$build/manual-viewer"
# The other targets' engines, as the package pellix-engines installs them.
for t in windows-x86_64 web; do
    engine=$("$pellix" targets | sed -n "s|^$t *installed: ||p")
    [ -n "$engine" ] || continue
    mkdir -p "$work/inst/lib/pellix/engines/$t"
    cp "$engine" "$work/inst/lib/pellix/engines/$t/"
    check "$t: the engines' folder" status_is 0 "$work/inst/bin/pellix" build --target "$t" \
        "$src/examples/tour.txt" -o "$work/inst/tour-$t"
    check "$t: makes a viewer for it" sh -c "'$pellix' info '$work/inst/tour-$t' | grep -qx 'target      $t'"
    check "$t: --version lists it" status_is 0 "$work/inst/bin/pellix" --version
    check "$t: with its place" \
        grep -qx "  $t *version 4.4  $work/inst/lib/pellix/engines/$t/$(basename "$engine")" "$work/out"
done

# A viewer named as a command: with no such file here, extract and info look
# for it in PATH (skipping files that cannot be run) and say where.
mkdir -p "$work/path-a" "$work/path-b" "$work/elsewhere"
cp "$build/tour-viewer" "$work/path-b/my-tour"
cp "$build/manual-viewer" "$work/path-a/my-tour"
chmod 644 "$work/path-a/my-tour"
in_elsewhere() {  # in_elsewhere ARGS...: pellix ARGS in a folder of its own, PATH extended
    (cd "$work/elsewhere" && PATH="$work/path-a:$work/path-b:$PATH" "$pellix" "$@")
}
check "extract NAME from PATH" status_is 0 in_elsewhere extract my-tour
check "reads the viewer in PATH" said "fA Guided Tour of the pellix Viewer"
check "and says where it was found" said "no my-tour in this folder; reading $work/path-b/my-tour, found in PATH"
check "info NAME from PATH" status_is 0 in_elsewhere info my-tour
check "names the file read" said "of $work/path-b/my-tour"
cp "$build/form-viewer" "$work/elsewhere/my-tour"
check "a file here comes first" status_is 0 in_elsewhere extract my-tour
check "and is read without a note" sh -c '! grep -q "found in PATH" "$1"' sh "$work/out"
check "is the file here" said "Lanterns of Vell"
check "a name found nowhere" status_is 1 in_elsewhere info my-none
check "is named as given" said "my-none: error: cannot open"
check "a name with a slash is not searched" status_is 1 in_elsewhere extract ./no/my-tour

# Standard output that fails: exit 1 and a message, for every command.
full_is_refused() {  # full_is_refused ARGS...
    set +e
    "$pellix" "$@" >/dev/full 2>"$work/out"
    got=$?
    set -e
    [ "$got" -eq 1 ] || { echo "exit $got for $*"; return 1; }
    said "pellix: write error: No space left on device"
}
check "extract > /dev/full" full_is_refused extract "$build/tour-viewer"
check "info > /dev/full" full_is_refused info "$build/tour-viewer"
check "--help > /dev/full" full_is_refused --help
check "--version > /dev/full" full_is_refused --version
check "build --help > /dev/full" full_is_refused build --help
check "warnings to a full standard error" status_is 1 sh -c '"$1" check "$2" 2>/dev/full' sh \
    "$pellix" "$work/warned.txt"

# Outputs that are not regular files.
mkdir "$work/special"
mkfifo "$work/special/fifo"
check "-o at a FIFO nobody reads" \
    status_is 1 timeout 10 "$pellix" extract "$build/tour-viewer" -o "$work/special/fifo"
check "is refused at once" said "it is a FIFO and nothing reads from it"
# Held open for reading and writing here, so the reader is there before pellix opens it.
exec 3<>"$work/special/fifo"
check "-o at a FIFO that is read" \
    status_is 0 timeout 10 "$pellix" extract "$build/tour-viewer" -o "$work/special/fifo"
head -c "$(wc -c <"$extracted")" <&3 >"$work/from-fifo"
exec 3>&-
check "gives the reader the source" same "$work/from-fifo" "$extracted"
check "the FIFO stays a FIFO" [ -p "$work/special/fifo" ]
if mknod "$work/special/null" c 1 3 2>/dev/null; then
    check "-o at a device" status_is 0 "$pellix" build "$work/ok.txt" -o "$work/special/null" \
        --engine "$build/pellix-engine"
    check "the device stays a device" [ -c "$work/special/null" ]
fi
echo "old" >"$work/special/target"
ln -s target "$work/special/link"
check "-o at a symlink" status_is 0 "$pellix" build "$work/ok.txt" -o "$work/special/link" \
    --engine "$build/pellix-engine"
check "the link stays a link" [ -L "$work/special/link" ]
check "its target is the program" [ -x "$work/special/target" ]
check "and runs as one" cmp -n 4 "$work/special/target" "$build/pellix-engine"

# Sources that are not documents.
head -c 1048577 /dev/zero | tr '\0' x >"$work/huge.txt"
check "an oversized source" status_is 1 "$pellix" check "$work/huge.txt"
check "is refused before reading" said "is 1048577 bytes; at most 1 MiB are read"
check "from standard input too" status_is 1 sh -c '"$1" check - <"$2"' sh "$pellix" \
    "$work/huge.txt"
check "is refused" said "<stdin>: error: is more than 1 MiB"
check "a FIFO as source" status_is 1 timeout 10 "$pellix" check "$work/special/fifo"
check "is refused at once" said "is a FIFO; only a regular file can be read"
check "a FIFO as program" status_is 1 timeout 10 "$pellix" info "$work/special/fifo"
# Messages never hand a terminal a control: file names, arguments and source
# bytes in them show C0, DEL, C1 and bytes outside UTF-8 as \xNN.
not() { ! "$@"; }
# clean FILE [TAB]: nothing in FILE but new lines, printable ASCII and
# printable, well-formed UTF-8 (and tabs, given a second argument: a
# document's tabs are text in what extract writes).
clean() {
    od -An -v -tu1 "$1" | awk -v tab=$# '
        { for (i = 1; i <= NF; i++) b[n++] = $i }
        END {
            for (i = 0; i < n; i++) {
                c = b[i]
                if (c == 10 || (c == 9 && tab > 1) || (c >= 32 && c < 127)) continue
                need = c >= 194 && c <= 223 ? 1 : c >= 224 && c <= 239 ? 2 : c >= 240 && c <= 244 ? 3 : 0
                if (need == 0 || i + need >= n) exit 1
                lo = c == 224 ? 160 : c == 240 ? 144 : c == 194 ? 160 : 128
                hi = c == 237 ? 159 : c == 244 ? 143 : 191
                if (b[i + 1] < lo || b[i + 1] > hi) exit 1
                for (k = 2; k <= need; k++) if (b[i + k] < 128 || b[i + k] > 191) exit 1
                i += need
            }
        }'
}
for bad in '\033' '\011' '\177' '\302\233' '\233' '\342\200'; do
    printf "a${bad}b\n" >"$work/unclean"
    check "clean() sees $bad" not clean "$work/unclean"
done
printf 'caf\303\251 \342\200\231 \360\237\230\200\n' >"$work/unclean"
check "clean() lets printable UTF-8 pass" clean "$work/unclean"

# hostile NAME PRINTF-FORMAT [SHOWN]: a source with these bytes is refused
# with a standard error that is clean, and that shows SHOWN.
hostile() {
    printf "$2" >"$work/hostile.txt"
    check "$1: refused" status_is 1 sh -c '"$1" check "$2" 2>"$3"' sh "$pellix" \
        "$work/hostile.txt" "$work/err"
    check "$1: clean messages" clean "$work/err"
    if [ $# -gt 2 ]; then
        cp "$work/err" "$work/out"
        check "$1: shows $3" said "$3"
    fi
}
hostile "an OSC in the header" 'status: 1\ntext: 2\nhighlight: 3\n\033]0;PWNED\007\n---\nx\n' \
    "unknown header line '\x1B]0;PWNED\x07'"
hostile "an OSC 52 as markup" "$header\n{\033]52;c;SGVsbG8=\007}\n" "'{\x1B]52;c;SGVsbG8=\x07}'"
hostile "a C1 CSI in UTF-8 as markup" "$header\n{x\302\2332J}\n" "'{x\xC2\x9B2J}'"
hostile "a raw C1 CSI as markup" "$header\n{x\2332J}\n"
hostile "a colour value" 'status: \033[31m\ntext: 2\nhighlight: 3\n---\nx\n'
hostile "a bell and a tab in markup" "$header\n{a\007\tb}\n" "'{a\x07\x09b}'"
hostile "a quote in markup" "$header\n{it\342\200\231s}\n" "'{it’s}'"
hostile "a bidi override in markup" "$header\n{x\342\200\256y\342\200\217}\n" \
    "'{x\\u{202E}y\\u{200F}}'"

esc=$(printf '\033')
osc_name="$work/a${esc}]0;PWNED$(printf '\007')b"
printf '%s\n{link nowhere}\n' "$header" >"$osc_name"
cp "$build/tour-viewer" "$work/v${esc}[2J"
# names NAME EXIT SHOWN ARGS...: pellix ARGS gives EXIT with a clean
# standard error and standard output, and standard error shows SHOWN.
names() {
    name=$1 want=$2 shown=$3
    shift 3
    check "$name" status_is "$want" sh -c '"$0" "$@" >"$OUT" 2>"$ERR"' "$pellix" "$@"
    check "$name: clean messages" clean "$work/err"
    check "$name: clean output" clean "$work/stdout" tab
    if [ -n "$shown" ]; then
        cp "$work/err" "$work/out"
        check "$name: shows the name" said "$shown"
    fi
}
export OUT="$work/stdout" ERR="$work/err"
names "a source name in diagnostics" 1 '/a\x1B]0;PWNED\x07b:5:1: error:' check "$osc_name"
names "a missing source" 1 '/b\x1B[2Jc.txt: error: cannot open' check "$work/b${esc}[2Jc.txt"
names "a program for info" 1 '/a\x1B[2Jb: error: cannot open' info "$work/a${esc}[2Jb"
names "an engine" 1 '/e\x1B]52;c;eA==\x07: error' build "$work/ok.txt" -o "$work/x" \
    --engine "$work/e${esc}]52;c;eA==$(printf '\007')"
names "an output" 1 '/no\x1B[2J/x' build "$work/ok.txt" -o "$work/no${esc}[2J/x" \
    --engine "$build/pellix-engine"
names "a command" 2 "unknown command 'x\x1B[2J'" "x${esc}[2J" "$work/ok.txt"
names "an option" 2 "'--x\x1B[2J'" check "--x${esc}[2J" "$work/ok.txt"
names "a new line in a name" 1 '/a\x0Ab: error: cannot open' info "$work/a
b"
check "stays on one line" [ "$(wc -l <"$work/err")" -eq 1 ]
names "info of a program with such a name" 0 "" info "$work/v${esc}[2J"
cp "$work/stdout" "$work/out"
check "names it with the escape" said '/v\x1B[2J'
names "extract of it" 0 "" extract "$work/v${esc}[2J"
cp "$work/stdout" "$work/out"
check "names it with the escape" said '; Extracted from v\x1B[2J'

# The engine's kind is the output's: a program from a program, a page from
# a page. A page is made here when the web build is off; only its kind counts.
page_engine="$build/tour.html"
if [ ! -f "$page_engine" ]; then
    page_engine="$work/fake.html"
    { printf '<!DOCTYPE html>\n<script id="pellix-engine" type="application/wasm;base64">'
      base64 -w0 "$build/pellix-engine"; printf '</script>\n'; } >"$page_engine"
fi
check "a page as the engine of a program" status_is 1 "$pellix" build "$work/ok.txt" \
    -o "$work/from-page" --engine "$page_engine"
check "is refused" said "is a web page (HTML) for web; the engine of linux-x86_64 is a Linux program (ELF)"
check "and nothing is written" absent "$work/from-page"
{ printf 'XX'; cat "$build/pellix-engine"; } >"$work/not-a-program"
check "a file that is no program, with an image" status_is 1 "$pellix" build "$work/ok.txt" \
    -o "$work/from-other" --engine "$work/not-a-program"
check "is refused" said "is no program and no web page; the engine of linux-x86_64 is a Linux program (ELF)"
check "and nothing is written" absent "$work/from-other"
check "a program as the engine of a page" status_is 1 "$pellix" build --web "$work/ok.txt" \
    -o "$work/from-program.html" --engine "$build/pellix-engine"
check "is refused" said "is a Linux program (ELF) for linux-x86_64; the engine of web is a web page (HTML)"
check "and nothing is written" absent "$work/from-program.html"

# A page whose engine was wrapped at 76 columns with CR LF, as mail does,
# reads as the page it was, and builds an unwrapped page.
if [ -f "$build/tour.html" ]; then
    awk '/^<script id="pellix-engine"/ {
        from = index($0, ">"); to = index($0, "</script>")
        printf "%s\r\n", substr($0, 1, from)
        body = substr($0, from + 1, to - from - 1)
        for (i = 1; i <= length(body); i += 76) printf "%s\r\n", substr(body, i, 76)
        print substr($0, to); next } { print }' "$build/tour.html" >"$work/wrapped.html"
    check "the page is wrapped" [ "$(wc -l <"$work/wrapped.html")" -gt 1000 ]
    # The size and the file named differ; the target and the figures do not.
    "$pellix" info "$build/tour.html" | sed '/^size /d; /^image /d' >"$work/info-page"
    check "info of a wrapped page" status_is 0 "$pellix" info "$work/wrapped.html"
    sed -i '/^size /d; /^image /d' "$work/out"
    check "is that of the page" same "$work/out" "$work/info-page"
    "$pellix" extract "$build/tour.html" | sed 1d >"$work/page.txt"
    check "extract of a wrapped page" status_is 0 "$pellix" extract "$work/wrapped.html"
    sed -i 1d "$work/out"
    check "gives the page's source" same "$work/out" "$work/page.txt"
    check "a wrapped page as engine" status_is 0 "$pellix" build --web "$src/examples/tour.txt" \
        -o "$work/rewrapped.html" --engine "$work/wrapped.html"
    check "gives the unwrapped page" same "$work/rewrapped.html" "$build/tour.html"
fi

# A program named as a page is refused: --web was meant.
check "a program named .html" status_is 2 "$pellix" build "$work/ok.txt" -o "$work/doc.html" \
    --engine "$build/pellix-engine"
check "asks for --web" said "without --web 'build' writes a program; did you mean --web?"
check "and writes nothing" absent "$work/doc.html"
check "in any case, .htm too" status_is 2 "$pellix" build "$work/ok.txt" -o "$work/DOC.HTM" \
    --engine "$build/pellix-engine"
if [ -f "$build/tour.html" ]; then
    check "with --web it is a page" status_is 0 "$pellix" build --web "$work/ok.txt" \
        -o "$work/doc.html" --engine "$build/tour.html"
fi

# Help: 'help COMMAND' is 'COMMAND --help', for every command help names,
# and no line of any help is wider than 80 columns.
"$pellix" --help >"$work/help"
check "help alone is --help" status_is 0 "$pellix" help
check "the same text" same "$work/out" "$work/help"
for c in $(sed -n 's/^  pellix \([a-z]*\)\( .*\)\{0,1\}$/\1/p' "$work/help" | sort -u); do
    "$pellix" "$c" --help >"$work/help-$c"
    check "help $c" status_is 0 "$pellix" help "$c"
    check "is $c --help" same "$work/out" "$work/help-$c"
done
check "every command has its help" [ "$(ls "$work"/help-* | wc -l)" -eq 5 ]
check "help of an unknown command" status_is 2 "$pellix" help make
check "is named" said "unknown command 'make'"
check "help texts fit 80 columns" \
    awk 'length($0) > 80 { print FILENAME ": " $0; bad = 1 } END { exit bad }' "$work"/help*

# Every target whose engine this build made: the same source in each
# container comes back out the same, with the same image bytes, and two
# builds give the same file.
"$pellix" targets >"$work/targets"
check "targets lists the default" grep -q "^linux-x86_64 *installed: .*/pellix-engine  \[default\]$" "$work/targets"
# An optional engine is where the build made it; the option that makes it is
# named where the build did not.
for row in linux-arm64:PELLIX_ARM64:linux-arm64/pellix-engine-linux-arm64 \
    linux-riscv64:PELLIX_RISCV64:linux-riscv64/pellix-engine-linux-riscv64 \
    windows-x86_64:PELLIX_WINDOWS:windows/pellix-engine.exe web:PELLIX_WEB:pellix-engine.html; do
    t=${row%%:*}
    option=${row#*:}
    file=${option#*:}
    option=${option%%:*}
    if [ -f "$build/$file" ]; then
        check "$t: the build's engine" grep -qx "$t *installed: $build/$file" "$work/targets"
        continue
    fi
    check "$t: names the option" grep -qx "$t *not installed (not built yet; the build option $option will bring it)" "$work/targets"
    check "$t: an engine not built" status_is 1 "$pellix" build --target "$t" "$work/ok.txt" -o "$work/no-$t"
    check "$t: is named with its option" said "the build option $option will bring it"
    check "$t: and nothing is written" absent "$work/no-$t"
done
check "all targets" status_is 0 "$pellix" build --target all "$src/examples/tour.txt" -o "$work/all/"
check "into a folder it makes" [ -d "$work/all" ]
check "all targets into a folder whose parent is missing" \
    status_is 1 "$pellix" build --target all "$work/ok.txt" -o "$work/none/all"
check "is named" said "cannot make the folder: '$work/none' does not exist"
check "all targets into a file" status_is 1 "$pellix" build --target all "$work/ok.txt" -o "$work/warned.txt/x"
check "is refused" said "cannot make the folder: '$work/warned.txt' is no folder"
check "a source with errors makes no folder" \
    status_is 1 "$pellix" build --target all "$work/broken.txt" -o "$work/not-made"
check "none made" absent "$work/not-made"
"$pellix" extract "$build/tour-viewer" | sed 1d >"$work/tour-source"
"$pellix" --version >"$work/version"
for t in $(sed -n 's/^\([a-z0-9_-]*\) *installed: .*/\1/p' "$work/targets"); do
    v=$(ls "$work/all/tour-$t"*)
    engine=$(sed -n "s/^$t *installed: //p" "$work/targets" | sed 's/  \[default\]$//')
    check "$t: --version lists the engine and its place" grep -qx "  $t *version 4.4  $engine" "$work/version"
    check "$t: info names the target" sh -c "'$pellix' info '$v' | grep -qx 'target      $t'"
    # The engine's size: the program's, or the wasm inside the page.
    size=$(wc -c <"$v")
    if [ "$t" = web ]; then
        size=$(sed -n 's/.*<script id="pellix-engine"[^>]*>\([^<]*\)<.*/\1/p' "$v" | base64 -d | wc -c)
    fi
    check "$t: info shows the engine's version and size" \
        sh -c "'$pellix' info '$v' | grep -qx 'engine      version 4.4, $size bytes.*'"
    "$pellix" extract "$v" | sed 1d >"$work/back-$t"
    check "$t: the source comes back" same "$work/back-$t" "$work/tour-source"
    "$pellix" info "$v" | sed -n '/^length/,$p' >"$work/figures-$t"
    "$pellix" info "$build/tour-viewer" | sed -n '/^length/,$p' >"$work/figures"
    check "$t: the same figures" same "$work/figures-$t" "$work/figures"
    "$pellix" build --target "$t" "$src/examples/tour.txt" -o "$work/again-$t" 2>/dev/null
    check "$t: two builds, the same bytes" cmp "$work/again-$t" "$v"
    # A truncated engine: a clear error and no file.
    head -c 1000 "$v" >"$work/cut-$t"
    check "$t: a cut engine" status_is 1 "$pellix" build --target "$t" "$work/ok.txt" -o "$work/from-cut-$t" --engine "$work/cut-$t"
    check "$t: is refused" said "error: "
    check "$t: and nothing is written" absent "$work/from-cut-$t"
done
# An engine cut short past its image: refused, and nothing written.
head -c "$(($(wc -c <"$build/pellix-engine") - 1))" "$build/pellix-engine" >"$work/cut-engine"
check "an engine cut short" status_is 1 "$pellix" build "$work/ok.txt" -o "$work/from-cut" --engine "$work/cut-engine"
check "is refused as such" said "is cut short: "
check "and nothing is written" absent "$work/from-cut"
# An engine from before versions were stored: info says so, and it still builds.
LC_ALL=C sed 's/pellix engine 4\.4/pellix-engine-4-4/' "$build/pellix-engine" >"$work/old-engine"
check "an engine without its version" status_is 0 "$pellix" info "$work/old-engine"
check "is shown as unknown" said "engine      version unknown (none stored in it), $(wc -c <"$build/pellix-engine") bytes"
check "and still builds" status_is 0 "$pellix" build "$work/ok.txt" -o "$work/from-old" --engine "$work/old-engine"
check "the linux viewer is the build's" cmp "$work/all/tour-linux-x86_64" "$build/tour-viewer"
if [ -f "$build/windows/pellix-engine.exe" ]; then
    check "a Windows program without .exe" status_is 0 "$pellix" build --target windows-x86_64 "$work/ok.txt" -o "$work/win"
    check "is warned about" said "does not end in .exe"
    check "a Windows program named .EXE" status_is 0 "$pellix" build --target windows-x86_64 "$work/ok.txt" -o "$work/WIN.EXE"
    check "is not warned about" sh -c "! grep -q 'does not end in' '$work/out'"
fi

# Markdown: chosen by the name or --from, built, read back by info and extract.
printf '# Guide\n\nIntro with a [link](#setup).\n\n## Setup\n\nDo it.\n' >"$work/guide.md"
cp "$work/guide.md" "$work/guide.txt"
if [ "$markdown" = markdown ]; then
    check "a .md source is built" status_is 0 "$pellix" build "$work/guide.md" -o "$work/guide" --engine "$build/pellix-engine"
    check "its link leads to the heading's line" sh -c "'$pellix' info '$work/guide' | grep -q -- '-> line 6\$'"
    check "extract says the format" sh -c "'$pellix' extract '$work/guide' | sed -n 2p | grep -q 'own source format'"
    check "--from markdown reads any name" status_is 0 "$pellix" check --from markdown --toc "$work/guide.txt"
fi
check "a .txt is our own format" status_is 1 "$pellix" check "$work/guide.txt"
check "--from pellix reads a .md as ours" status_is 1 "$pellix" check --from pellix "$work/guide.md"
check "an unknown format" status_is 2 "$pellix" check --from rst "$work/guide.md"
check "is named" said "unknown source format 'rst'"
check "--toc for our own format" status_is 2 "$pellix" check --toc "$work/ok.txt"
check "is refused" said "--toc is for Markdown sources"
check "--toc is no option of info" status_is 2 "$pellix" info --toc "$work/guide"

check "no temporary files anywhere" no_temporary_files "$work"
check "nothing written for refusals" absent "$work/no"
finish
