// Writes the fuzzers' first inputs into FOLDER/viewer, FOLDER/key-decoder,
// FOLDER/colour-argument, FOLDER/screen-writer, FOLDER/source-round-trip,
// FOLDER/markdown and FOLDER/terminfo-entry: the unit tests' documents and
// key sequences, broken images, terminal sequences, colour arguments,
// made-up screen edits, document sources, Markdown files and compiled
// terminfo entries.
//
//   make-fuzz-seeds FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless/key_notation.h"
#include "fuzz/viewer_input.h"
#include "tests/support/documents.h"
#include "tools/image_source.h"

namespace pellix::fuzz {
namespace {

using Bytes = std::string;
using test::document_with_link_to;
using test::document_with_picks;
using test::numbered_lines;

// The notation of the unit tests, in the fuzzer's key bytes.
bool encode_keys(std::string_view keys, Bytes& out) {
    // Static, so a single script is reused by every call; parse_key_notation fills it from the
    // notation and returns false on text it cannot read, and then nothing is appended to out.
    static KeyScript script;
    if (!parse_key_notation(keys, script)) return false;
    // Only the first count steps are appended, in order, so a script filled by a longer earlier
    // call adds none of its leftover steps.
    for (std::size_t i = 0; i < script.count; ++i)
        append_key(out, script.steps[i]);
    return true;
}

// Appends the low 16 bits of w, low byte first, as the viewer fuzzer's Reader::word reads them
// back: 10001 (0x2711) becomes 0x11 then 0x27.
void put_word(Bytes& out, unsigned w) {
    out.push_back(static_cast<char>(w & 0xFF));
    out.push_back(static_cast<char>((w >> 8) & 0xFF));
}

// A compact input: L, colours, fill, and the text bytes at an offset.
Bytes compact(std::uint8_t setup, unsigned length, char fill, unsigned offset,
              std::string_view text) {
    // The bytes follow the order the viewer fuzzer reads them: setup byte, start attribute, L, the
    // three colours, the fill byte, then offset, count and text.
    Bytes out;
    out.push_back(static_cast<char>(setup));
    // Start attribute 0x07 has bits 0 and 1 set, so the viewer fuzzer gives printing its full room
    // and has each write take MemoryPrint::capacity.
    out.push_back(0x07);
    put_word(out, length);
    // Status, text and highlight colours, the same three that viewer_seeds passes to compile_text.
    out += {0x0A, 0x6F, 0x4E};
    out.push_back(fill);
    put_word(out, offset);
    // The count is cut to 16 bits by put_word, so text is expected to stay under 65536 bytes.
    put_word(out, static_cast<unsigned>(text.size()));
    out += text;
    return out;
}

// Numbers each folder's files from seed-001 upward; ok turns false after any failed open or write
// and stays false.
struct Writer {
    std::string folder;
    int count = 0;
    bool ok = true;
    void write(const Bytes& bytes) {
        char name[32];
        // %03d pads to three digits, so a thousandth seed is named seed-1000; the 32-byte buffer
        // holds that easily.
        std::snprintf(name, sizeof name, "/seed-%03d", ++count);
        std::ofstream out(folder + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ok = ok && out.good();
    }
};

bool viewer_seeds(Writer& w) {
    struct Fixture {
        std::string text;
        const char* keys;
        // Fixtures that give no setup use setup_of(3, 0).
        std::uint8_t setup = setup_of(3, 0);
    } const fixtures[] = {
        {numbered_lines(100),
         "<PgDn> <PgDn> <End> <PgUp> <Home> <Down> <Up> <Ctrl-PgDn> <Ctrl-PgUp> <Space> <Esc>"},
        {numbered_lines(23), "<Down> <PgDn> <End> <Space> <PgUp> <Home> <Up>"},
        {numbered_lines(100), "<Alt-F9> <Alt-D> <Alt-F10> <Alt-F8> <Alt-F2> <Shift-F3> <Ctrl-F10>"},
        {document_with_link_to("95"), "1 <Up> <Down> <PgDn> <End>"},
        {document_with_link_to("0"), "1 <PgDn>"},
        {document_with_link_to(std::string(40, '9')), "1 f <Enter>"},
        {"1{byte 15} no digits\n" + numbered_lines(40), "1"},
        {"3{b}{/b}{link 40} Forty\n1{link 22}{link 33}\n" + numbered_lines(60), "3 <Home> 2"},
        {document_with_picks(9), "<Alt-1> <Alt-9> <Alt-0> <Shift-F5> <Shift-F6> <Alt-3>"},
        {"Line 1\nMenu {link 1}here\n" + numbered_lines(60), "<End> <Alt-0>"},
        {"#Title\n1{link 40} menu\n" + numbered_lines(120),
         "<PgDn> <Down> <Up> <End> <Home> <F1> <Pause> x <Pause> 1 <Alt-1> <Alt-0> 9 "
         "f L i n e <Space> 1 <Enter> r r <Ins> f <Home> x <Enter> <Esc>"},
        {"#T\nsee 3{link 12} and{byte 15}{b}77x\n{u}Line{/u}\tfind me\n" + numbered_lines(50),
         "f l i n e <Space> 4 <Enter> r r f <Del> <BS> <Left> <Right> <End> z <Esc> R f x <Enter>"},
        {"pTitle\n" + numbered_lines(100), "p w <Enter> n n"},
        {"pTitle\n" + numbered_lines(100), "p w <Enter> y n <Pause> n"},
        {"pTitle\n" + numbered_lines(60),
         "p w 1 2 <Enter> 3 0 0 <Enter> x <Enter> 2 0 <Enter> y n"},
        {"pTitle\n" + numbered_lines(100), "<PgDn> <Down> <Down> p s n <Polls:40> <Esc>"},
        {"pTitle\n" + numbered_lines(100), "p s n <Ms:400> <Esc>"},
        {"pTitle\n1{link 40}\n" + numbered_lines(40) + "tail", "1 p s y"},
        {"fT\n{u}a{/u}{b}b{/b}{i}c{/i}\tz\n" + numbered_lines(30),
         "p p s y <Pause> p f s y <Enter>"},
        {"fTitle\n" + numbered_lines(60),
         "p f w n n a m e <Enter> <Pause> p f w y n a m e <Enter> y"},
        {"fTitle\n" + numbered_lines(60),
         "p f s n <Enter> <Pause> p f s n <Enter> n <Pause> p <Esc>"},
        {numbered_lines(40), "<PgDn> <Break> <Down>"},
        {numbered_lines(40), "<F1> <Pause> <Esc> <Down>", setup_of(1, 0)},
        {"#Mono\n{b}bold{/b} {u}under{/u}\n" + numbered_lines(30), "<PgDn>", setup_of(2, 0)},
        {numbered_lines(30), "<Down>", setup_of(3, 8)},   // colour 7
        {numbered_lines(30), "<Down>", setup_of(3, 20)},  // colour 19: refused
    };
    for (const Fixture& f : fixtures) {
        DocumentImage image;
        std::vector<SourceDiagnostic> diagnostics;
        // Any fixture that fails to compile stops viewer_seeds with false, and main then writes no
        // later folder.
        if (!compile_text(f.text, 0x0A, 0x6F, 0x4E, image, diagnostics)) {
            std::fprintf(stderr, "make-fuzz-seeds: a fixture does not compile\n");
            return false;
        }
        const unsigned length = image_length(image);
        // The text is one byte shorter than L; the broken images below keep that rule too, for
        // example L = 4 for the three bytes "f\r\x0f".
        const std::string_view text(reinterpret_cast<const char*>(image.text_area), length - 1);
        // Fill ' ' at offset 0: the whole compiled text is copied over the start of the area, so
        // the fill only shows past it.
        Bytes input = compact(f.setup, length, ' ', 0, text);
        if (!encode_keys(f.keys, input)) {
            std::fprintf(stderr, "make-fuzz-seeds: bad keys %s\n", f.keys);
            return false;
        }
        w.write(input);
    }

    // Images no converter would make.
    Bytes keys;
    // The return is ignored; the same key bytes follow every broken image and the raw one.
    encode_keys("<End> <Up> <PgUp> f x <Enter> r 1 <Alt-1> <Alt-0> <F1> <Pause> x p s n", keys);
    // 300 letters and 20 tabs on one line, for a line far wider than the screen; its L is set to
    // wide.size() + 1 below.
    const std::string wide = std::string(300, 'A') + "\r" + std::string(20, '\t') + "x\r";
    const std::string digits_at_end = "1\x0f" + std::string(12, '9');
    const Bytes broken[] = {
        compact(setup_of(3, 0), 0, ' ', 0, "abc\r"),                       // L = 0
        compact(setup_of(3, 0), 0xFFFF, '\r', 0, "#T\r"),                  // line ends everywhere
        compact(setup_of(3, 0), 10001, 'x', 0, "fTitle without its end"),  // one line
        compact(setup_of(3, 0), static_cast<unsigned>(wide.size() + 1), ' ', 0, wide),
        compact(setup_of(3, 0), 10001, '9', 9990, digits_at_end),  // marker at the very end
        compact(setup_of(3, 0), 10001, '\x0f', 0, "p\r1\x0f"),     // markers everywhere
        compact(setup_of(3, 0), 4, ' ', 0, "f\r\x0f"),             // a marker as the last byte
    };
    for (const Bytes& b : broken)
        w.write(b + keys);

    // One raw image.
    DocumentImage image;
    std::vector<SourceDiagnostic> diagnostics;
    compile_text("#Raw\n" + numbered_lines(30), 0x0A, 0x6F, 0x4E, image, diagnostics);
    Bytes raw;
    // With raw_image_bit set the viewer fuzzer reads sizeof(DocumentImage) bytes straight into the
    // image, so the struct is copied whole right after the start attribute.
    raw.push_back(static_cast<char>(setup_of(3, 0) | raw_image_bit));
    raw.push_back(0x07);
    raw.append(reinterpret_cast<const char*>(&image), sizeof image);
    w.write(raw + keys);
    return w.ok;
}

bool key_decoder_seeds(Writer& w) {
    const std::string timeout(1, '\xff');
    // Builds four bytes: 0xFE, then the code point's three low bytes, high first; 0x20AC gives FE
    // 00 20 AC.
    auto wide = [](char32_t u) {
        return std::string{'\xfe', static_cast<char>(u >> 16), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>(u & 0xFF)};
    };
    // Some literals are split after "\x1b" because a hex escape swallows every hex digit after it:
    // "\x1bd" would be the single escape \x1bd, not ESC then d.
    const std::string seeds[] = {
        "a\r\x7f",
        "\x1b" + timeout +
            "d\x1b"
            "d",
        "\x1bOP\x1b[[A\x1b[11~\x1bOH\x1b[H\x1b[1~\x1bOF\x1b[4~",
        "\x1bOA\x1b[B\x1b[D\x1bOC\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
        "\x1b[5;5~\x1b[6;5~\x1b"
        "1\x1b"
        "9\x1b"
        "0",
        "\x1b[1;2R\x1b[25~\x1b[15;2~\x1b[28~\x1b[17;2~\x1b[31~\x1b[21;5~",
        "\x1b[1;3P\x1b[1;3Q\x1b[18;3~\x1b[21;3~\x1b"
        "D",
        "\x1b[99~x\x1b[1;2;3;4;5;6;7;8;9;10;11;12mz\x1b[<0;12;5Mq",
        "\x1bOzq\x1b[1;\x1bOP\x1b[12\ra\x1b\x1b\x1b!a\x1b[1" + timeout,
        wide(0x2550) + wide(0xE9) + wide(0x20AC) + wide(0x2665) + "\x1b" + wide(0xE9),
        "\x1b[200~pasted\x1b[201~",
    };
    for (const std::string& s : seeds)
        w.write(s);
    return w.ok;
}

bool colour_argument_seeds(Writer& w) {
    // Each string is written without its terminating NUL, since write takes it through
    // std::string.
    const char* seeds[] = {"0",    "18",          "+7",         "007",           "-0", "$12", "$a",
                           "   5", "-2147483647", "$FFFFFFFF",  "$000000000012", "7x", "$",   "- 5",
                           "$-5",  "2147483648",  "-$80000000", "1.5",           "\t5"};
    for (const char* s : seeds)
        w.write(s);
    return w.ok;
}

// Each setup of the screen writer fuzzer with the same made-up edits: a
// plain congruential sequence, so the seeds are the same on every machine.
bool screen_writer_seeds(Writer& w) {
    // Every setup bit in some seed; as long as tools/fuzz.sh lets an input be.
    for (int setup = 0; setup < 128; setup += 3) {
        Bytes bytes(1, static_cast<char>(setup));
        // Each setup starts the sequence from its own value; unsigned arithmetic wraps mod 2^32,
        // so the bytes are the same on every platform.
        std::uint32_t x = 12345u + static_cast<std::uint32_t>(setup);
        for (int i = 0; i < 255; ++i) {
            x = x * 1103515245u + 12345u;
            // Keeps bits 16 to 23 of each state, as the low bits of this generator repeat with
            // short periods; every seed is 256 bytes.
            bytes.push_back(static_cast<char>(x >> 16));
        }
        w.write(bytes);
    }
    return w.ok;
}

bool source_seeds(Writer& w) {
    for (const char* path : {"images/manual.txt", "images/order-form.txt", "images/engine.txt",
                             "examples/tour.txt", "tests/e2e/menu.txt"}) {
        // Files are read from the source tree, so the seeds follow the current documents.
        std::ifstream in(std::string(PELLIX_SOURCE_DIR) + "/" + path, std::ios::binary);
        const Bytes source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened sets neither eof nor good, so a missing source file fails
        // this folder, while an emptied-out read that reaches the end passes.
        if (!in.eof() && !in.good()) return false;
        w.write(source);
    }
    // The first four small sources share this header; the fifth gives colours by name instead.
    const std::string header = "status: 1\ntext: 0x1F\nhighlight: 3\n";
    const std::string small[] = {
        header + "title: yes\n---\nfTitle{b}x{/b}\n1{link menu} go\n{label menu}{byte 255}\n",
        header + "--- \t\n\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x94 \xe2\x80\xa6 {{x}\n",
        header + "---\r\nSee 1{link 3}{link 4}\r\n11{link 1}\t{u}\n{/u}{byte 0x0d}\n",
        "; comment\n" + header + "---\n" + std::string(90, 'x') + "\n{link 0}{unknown}\n",
        "status: Light Green\ntext: white on blue\nhighlight: bright RED on dark gray\n---\nx\n",
    };
    for (const std::string& source : small)
        w.write(source);
    return w.ok;
}

// The repository's own Markdown and one small file of every construct.
bool markdown_seeds(Writer& w) {
    for (const char* path : {"README.md", "docs/author-tool.md", "docs/user/markdown.md"}) {
        std::ifstream in(std::string(PELLIX_SOURCE_DIR) + "/" + path, std::ios::binary);
        const Bytes source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && !in.good()) return false;
        w.write(source);
    }
    // One source mixing front matter, headings, inline styles, lists with links to heading
    // anchors, a task, a quote, code, a table, a rule, an image and HTML.
    w.write(
        "---\ntitle: T\nprint: file\ntext: white on red\n---\n# A *b* **c** `d`\n\n"
        "- [x](#two)\n- [y](#a-b-c-d)\n\n## Two\n\n1. one\n   - [ ] task\n\n> q\n\n"
        "```\ncode\there\n```\n\n| h | i |\n|:-|-:|\n| 1 | 2 |\n\n***\n\n"
        "![alt](p.png) <b>x</b> [out](https://e.org) \xe2\x80\x9cq\xe2\x80\x9d\n");
    return w.ok;
}

// Compiled entries of the build machine's terminfo database, in both number
// formats and with extended names; the ones missing here are left out.
bool terminfo_entry_seeds(Writer& w) {
    for (const char* name : {"xterm-256color", "xterm-direct", "linux", "vt100", "screen-256color",
                             "rxvt-unicode-256color", "dumb"}) {
        for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
            // Compiled entries sit under a folder named by the first letter, e.g.
            // /usr/share/terminfo/x/xterm-256color.
            std::ifstream in(std::string(folder) + "/" + name[0] + "/" + name, std::ios::binary);
            // A name found in none of the folders writes nothing and is no failure; the first
            // folder that opens wins.
            if (!in) continue;
            w.write(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
            break;
        }
    }
    return w.ok;
}

}  // namespace
}  // namespace pellix::fuzz

int main(int argc, char** argv) {
    using namespace pellix::fuzz;
    // A wrong argument count exits with 2, apart from 1 for a failed seeding.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Writer viewer{folder + "/viewer"}, decoder{folder + "/key-decoder"},
        colour{folder + "/colour-argument"}, writer{folder + "/screen-writer"},
        source{folder + "/source-round-trip"}, markdown{folder + "/markdown"},
        terminfo{folder + "/terminfo-entry"};
    for (const Writer* w : {&viewer, &decoder, &colour, &writer, &source, &markdown, &terminfo}) {
        // Return values are ignored, so folders that already exist are accepted; the parent is
        // made before each child.
        mkdir(folder.c_str(), 0755);
        mkdir(w->folder.c_str(), 0755);
    }
    // The && stops at the first category that fails, and no later folder is written.
    const bool ok = viewer_seeds(viewer) && key_decoder_seeds(decoder) &&
                    colour_argument_seeds(colour) && screen_writer_seeds(writer) &&
                    source_seeds(source) && markdown_seeds(markdown) &&
                    terminfo_entry_seeds(terminfo);
    return ok ? 0 : 1;
}
