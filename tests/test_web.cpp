// The browser viewer's parts that need no browser: its key table (held to
// the terminal's key decoder, so both give the same codes for the same key),
// the printer job as text for the browser's print dialog, and the web page
// that pellix build --web patches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/terminal/key_decoder.h"
#include "console/web/web_keys.h"
#include "print/job_text.h"
#include "tools/image_source.h"
#include "tools/program_file.h"
#include "tools/web_program.h"

namespace pellix {
namespace {

struct KeyCase {
    const char* key;
    const char* code;
    int modifiers;
    const char* terminal;  // the bytes a terminal sends for that key (xterm)
};

// Each key a PC keyboard gives the viewer, as a browser names it and as a
// terminal sends it: the two back ends must agree.
const KeyCase same_keys[] = {
    {"ArrowUp", "ArrowUp", 0, "\x1b[A"},
    {"ArrowDown", "ArrowDown", 0, "\x1b[B"},
    {"ArrowLeft", "ArrowLeft", 0, "\x1b[D"},
    {"ArrowRight", "ArrowRight", 0, "\x1b[C"},
    {"Home", "Home", 0, "\x1b[H"},
    {"End", "End", 0, "\x1b[F"},
    {"PageUp", "PageUp", 0, "\x1b[5~"},
    {"PageDown", "PageDown", 0, "\x1b[6~"},
    {"PageUp", "PageUp", web_ctrl, "\x1b[5;5~"},
    {"PageDown", "PageDown", web_ctrl, "\x1b[6;5~"},
    {"Insert", "Insert", 0, "\x1b[2~"},
    {"Delete", "Delete", 0, "\x1b[3~"},
    {"F1", "F1", 0, "\x1bOP"},
    {"F3", "F3", web_shift, "\x1b[1;2R"},
    {"F5", "F5", web_shift, "\x1b[15;2~"},
    {"F10", "F10", web_ctrl, "\x1b[21;5~"},
    {"F1", "F1", web_alt, "\x1b[1;3P"},
    {"F9", "F9", web_alt, "\x1b[20;3~"},
    {"1", "Digit1", web_alt,
     "\x1b"
     "1"},
    {"9", "Digit9", web_alt,
     "\x1b"
     "9"},
    {"0", "Digit0", web_alt,
     "\x1b"
     "0"},
    {"h", "KeyH", web_alt, "\x1bh"},
    {"d", "KeyD", web_alt,
     "\x1b"
     "d"},
    {"Enter", "Enter", 0, "\r"},
    {"Backspace", "Backspace", 0, "\x7f"},
    {"Tab", "Tab", 0, "\t"},
    {"Escape", "Escape", 0, "\x1b"},
    {"c", "KeyC", web_ctrl, "\x03"},
    {"f", "KeyF", 0, "f"},
    {"F", "KeyF", web_shift, "F"},
    {" ", "Space", 0, " "},
    {"\xc3\xa9", "KeyE", 0, "\xc3\xa9"},  // é, code page 437's 0x82
};

TEST(WebKeys, GiveWhatTheTerminalGivesForTheSameKey) {
    for (const KeyCase& k : same_keys) {
        PcKey terminal;
        std::string bytes = k.terminal;
        bool decoded = false;
        if (bytes == "\xc3\xa9") {
            terminal = PcKey{false, 0x82};
            decoded = true;
        } else if (bytes.size() == 1 && bytes[0] != 27) {
            KeyDecoder d;
            const DecodeResult r = decode_char(d, static_cast<unsigned char>(bytes[0]));
            decoded = r.status == DecodeStatus::key;
            terminal = r.key;
        } else {
            decoded = decode_whole(bytes, terminal);
        }
        ASSERT_TRUE(decoded) << k.key;
        const WebKey w = web_key(k.key, k.code, k.modifiers);
        EXPECT_TRUE(w.known) << k.key << " " << k.modifiers;
        EXPECT_EQ(w.extended, terminal.extended) << k.key << " " << k.modifiers;
        EXPECT_EQ(w.code, terminal.code) << k.key << " " << k.modifiers;
    }
}

TEST(WebKeys, LeaveTheBrowserItsOwnKeys) {
    struct Case {
        const char* key;
        const char* code;
        int modifiers;
    };
    const Case browser_keys[] = {
        {"f", "KeyF", web_ctrl},            // its Find
        {"p", "KeyP", web_ctrl},            // its print dialog
        {"a", "KeyA", web_meta},            // the desktop's
        {"Shift", "ShiftLeft", web_shift},  // a modifier alone
        {"Dead", "BracketLeft", 0},         // half of a composed character
        {"\xe2\x98\xba", "KeyX", 0},        // ☺, the glyph of byte 1: a picture, no key
        {"\xe2\x82\xac", "KeyE", 0},        // €, not in code page 437
        {"Enter", "Enter", web_alt},
    };
    for (const Case& c : browser_keys)
        EXPECT_FALSE(web_key(c.key, c.code, c.modifiers).known) << c.key << " " << c.modifiers;
}

TEST(WebKeys, CtrlCIsTheBreakRequestAndAltGrTypes) {
    EXPECT_TRUE(web_key("c", "KeyC", web_ctrl).is_break);
    EXPECT_TRUE(web_key("C", "KeyC", web_ctrl | web_shift).is_break);
    EXPECT_FALSE(web_key("c", "KeyC", 0).is_break);
    // AltGr arrives as Ctrl and Alt together on some systems: '@' is typed.
    const WebKey at = web_key("@", "KeyQ", web_ctrl | web_alt);
    EXPECT_TRUE(at.known);
    EXPECT_FALSE(at.extended);
    EXPECT_EQ(at.code, '@');
}

std::u16string job_text(const std::string& job) {
    std::vector<char16_t> out(job.size() + 1);
    const std::size_t n = printer_job_text(reinterpret_cast<const std::uint8_t*>(job.data()),
                                           job.size(), out.data(), out.size());
    return std::u16string(out.data(), n);
}

TEST(PrinterJobText, DropsThePrinterCodesAndKeepsThePages) {
    const std::string esc = "\x1b";
    struct Case {
        const char* name;
        std::string job;
        std::u16string text;
    };
    const Case cases[] = {
        {"page length, then a line", esc + "C" + std::string(1, '\x42') + "ab\r\n", u"ab\n"},
        // The page length byte may be anything, a CR or an ESC included.
        {"page length 13", esc + "C\r" + "x\r\n", u"x\n"},
        {"page length 27", esc + "C" + esc + "x", u"x"},
        {"underline on and off",
         "a" + esc + "-" + std::string(1, '\x01') + "b" + esc + "-" + std::string(1, '\0') + "c",
         u"abc"},
        {"bold and italic", esc + "Ea" + esc + "F" + esc + "4b" + esc + "5", u"ab"},
        {"form feed between pages", "one\r\n\x0ctwo\r\n", u"one\n\ftwo\n"},
        {"glyphs of code page 437", "\xc9\xcd\xbb \x01", u"╔═╗ ☺"},
        {"an ESC at the very end", "a" + esc, u"a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(job_text(c.job), c.text) << c.name;
}

TEST(PrinterJobText, NeverWritesPastItsRoom) {
    const std::string job(100, 'x');
    char16_t out[10];
    EXPECT_EQ(printer_job_text(reinterpret_cast<const std::uint8_t*>(job.data()), job.size(), out,
                               std::size(out)),
              10u);
}

TEST(Base64, RoundTripsEveryLengthAndRefusesDamage) {
    std::string bytes;
    for (int n = 0; n < 300; ++n) {
        const std::string text = base64_encode(bytes);
        std::string back;
        ASSERT_TRUE(base64_decode(text, back)) << n;
        ASSERT_EQ(back, bytes) << n;
        bytes += static_cast<char>((n * 37) & 0xFF);
    }
    EXPECT_EQ(base64_encode("Man"), "TWFu");
    EXPECT_EQ(base64_encode("Ma"), "TWE=");
    EXPECT_EQ(base64_encode("M"), "TQ==");
    std::string out;
    for (const char* bad :
         {"TWF", "TW=u", "T===", "TWFu!A==", "TQ==TWFu", "TWE-", "TW\vFu", "TWF\nu\nT"})
        EXPECT_FALSE(base64_decode(bad, out)) << bad;
    // White space anywhere is skipped, as a browser's atob() does.
    for (const char* wrapped : {"TWFu\r\nTWE=\r\n", " TW\tFu\fTW\nE=", "\nTWFuTWE=\n"}) {
        ASSERT_TRUE(base64_decode(wrapped, out)) << wrapped;
        EXPECT_EQ(out, "ManMa");
    }
}

// A stand-in engine: bytes around one image, as the engine's wasm holds it.
std::string fake_engine(const DocumentImage& image) {
    static const char head[] = "\0asm\x01\0\0\0 code before ";  // a module's magic and version
    std::string wasm(head, sizeof head - 1);
    wasm.append(reinterpret_cast<const char*>(&image), sizeof image);
    return wasm + " data after";
}

std::string image_bytes(const DocumentImage& image) {
    return std::string(reinterpret_cast<const char*>(&image), sizeof image);
}

std::unique_ptr<DocumentImage> image_of(const char* text) {
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(compile_text(text, 0x0A, 0x1F, 0x1E, *image, diagnostics));
    return image;
}

TEST(WebPage, BuildPatchesTheImageInsideTheEngineOnly) {
    const auto engine_image = image_of("engine\n");
    const auto document = image_of("my own document\n");
    std::string engine_page, error;
    ASSERT_TRUE(make_web_page("<!DOCTYPE html>\n<html>@STYLE@<script>@ENGINE_SCRIPT@</script>" +
                                  std::string(web_engine_open) + "@ENGINE@</script><script>" +
                                  "@PAGE_SCRIPT@</script></html>",
                              "css", "engine()", "page()", fake_engine(*engine_image), engine_page,
                              error))
        << error;
    std::string page;
    ASSERT_TRUE(build_web_page(engine_page, *document, page, error)) << error;
    // Everything but the engine's text is the engine page's.
    const std::size_t begin = engine_page.find(web_engine_open) + web_engine_open.size();
    EXPECT_EQ(page.substr(0, begin), engine_page.substr(0, begin));
    EXPECT_EQ(page.substr(page.find("</script><script>page()")),
              engine_page.substr(engine_page.find("</script><script>page()")));
    // The engine is the same but for the image.
    std::string wasm;
    ASSERT_TRUE(viewer_bytes(page, wasm, error)) << error;
    EXPECT_EQ(wasm, fake_engine(*document));
    std::size_t offset = 0;
    ASSERT_TRUE(find_the_image(wasm, offset, error)) << error;
}

// Mail wraps long lines: a page whose engine is wrapped at 76 columns reads
// as before and builds the page unwrapped.
TEST(WebPage, ReadsAWrappedEngine) {
    const auto engine_image = image_of("engine\n");
    const auto document = image_of("my own document\n");
    const std::string head = "<!DOCTYPE html>\n" + std::string(web_engine_open);
    const std::string base64 = base64_encode(fake_engine(*engine_image));
    std::string wrapped = head + "\r\n";
    for (std::size_t i = 0; i < base64.size(); i += 76)
        wrapped += base64.substr(i, 76) + "\r\n";
    wrapped += "</script>";
    ASSERT_GT(base64.size(), 76u * 100);

    std::string wasm, error;
    ASSERT_TRUE(viewer_bytes(wrapped, wasm, error)) << error;
    EXPECT_EQ(wasm, fake_engine(*engine_image));
    std::string page;
    ASSERT_TRUE(build_web_page(wrapped, *document, page, error)) << error;
    EXPECT_EQ(page, head + base64_encode(fake_engine(*document)) + "</script>");
}

// What is built takes an engine of its own kind: a page's wasm written out
// as a program would not run, nor would a program inside a page.
TEST(WebPage, TakesOnlyAnEngineOfItsOwnKind) {
    const auto image = image_of("engine\n");
    const std::string page = "<!DOCTYPE html>\n" + std::string(web_engine_open) +
                             base64_encode(fake_engine(*image)) + "</script>";
    std::string elf(64, '\0');  // a position-independent x86-64 executable's header
    elf.replace(0, 7,
                "\x7f"
                "ELF\x02\x01\x01");
    elf[16] = 3;
    elf[18] = 62;
    const std::string program = elf + image_bytes(*image);
    struct Case {
        const char* name;
        std::string file;
        bool web;
        const char* error_part;  // nullptr: it fits
    } const cases[] = {
        {"a program for a program", program, false, nullptr},
        {"a page for a page", page, true, nullptr},
        {"a page for a program", page, false,
         "is a web page; a program is built from a viewer "
         "program (for a page, build with --web)"},
        {"a bare engine for a program", fake_engine(*image), false, "is a WebAssembly module"},
        {"an image alone for a program", image_bytes(*image), false, "is not a program"},
        {"a program for a page", program, true, "is a viewer program; a page (--web) is built"},
        {"an image alone for a page", image_bytes(*image), true, "is not a pellix web page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(engine_fits(c.file, c.web, error), c.error_part == nullptr);
        if (c.error_part) {
            EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
        }
    }
    // A page whose engine is something else than WebAssembly builds nothing.
    std::string built, error;
    EXPECT_FALSE(build_web_page(
        "<!DOCTYPE html>\n" + std::string(web_engine_open) + base64_encode(program) + "</script>",
        *image, built, error));
    EXPECT_NE(error.find("no WebAssembly module"), std::string::npos) << error;
}

TEST(WebPage, RefusesWhatIsNoEnginePage) {
    const auto document = image_of("text\n");
    std::string page, error;
    EXPECT_FALSE(build_web_page("<html>no engine</html>", *document, page, error));
    EXPECT_NE(error.find("no engine"), std::string::npos);
    const std::string doctype = "<!DOCTYPE html>\n";
    EXPECT_FALSE(build_web_page(doctype + std::string(web_engine_open) + "not*base64</script>",
                                *document, page, error));
    EXPECT_NE(error.find("damaged"), std::string::npos);
    // An engine without an image (or with two) is no viewer engine.
    EXPECT_FALSE(build_web_page(doctype + std::string(web_engine_open) +
                                    base64_encode({"\0asm\x01\0\0\0 plain", 14}) + "</script>",
                                *document, page, error));
    EXPECT_NE(error.find("no document image"), std::string::npos) << error;
    // A program file is read as it is, even one that holds the element's
    // text among its strings (pellix does).
    std::string program =
        "\x7f"
        "ELF ";  // appended: g++ 12 at -O3 misreads "..." + string
    program += web_engine_open;
    program += "</script>";
    std::string bytes;
    EXPECT_TRUE(viewer_bytes(program, bytes, error));
    EXPECT_EQ(bytes, program);
    // A script that would end its element early is refused.
    EXPECT_FALSE(make_web_page("@STYLE@@ENGINE_SCRIPT@@PAGE_SCRIPT@@ENGINE@", "", "a</script>b", "",
                               "", page, error));
    EXPECT_FALSE(make_web_page("@STYLE@@ENGINE_SCRIPT@@PAGE_SCRIPT@", "", "", "", "", page, error));
}

}  // namespace
}  // namespace pellix
