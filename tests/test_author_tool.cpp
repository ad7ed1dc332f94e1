// The author's tool: what check reports and where, labels, extraction back to
// a source, finding and replacing the image of a program, safe writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "tools/extract_source.h"
#include "tools/image_info.h"
#include "tools/program_file.h"
#include "tools/source_review.h"
#include "tools/targets.h"

namespace pellix {
namespace {

// Four header lines: the text starts on line 5 of the file.
std::string with_header(const std::string& text, const std::string& more_header = "") {
    return "status: 1\ntext: 2\nhighlight: 3\n" + more_header + "---\n" + text;
}

// Reads the whole file through read_file; a failed read is recorded as a non-fatal failure naming
// the path and the error, and the caller still gets bytes as read_file left them.
std::string file_text(const std::string& path) {
    std::string bytes, error;
    EXPECT_TRUE(read_file(path, bytes, error)) << path << ": " << error;
    return bytes;
}

// Copies the whole DocumentImage object, sizeof image bytes, so two images compare equal only when
// every byte matches, not just the text but the fill after it and the colour fields too.
std::string image_bytes(const DocumentImage& image) {
    return std::string(reinterpret_cast<const char*>(&image), sizeof image);
}

// image_length counts one byte more than the text (figures_of reports length as text_bytes + 1),
// so one is taken off to compare the text alone, its line ends as '\r'.
std::string text_bytes_of(const DocumentImage& image) {
    return std::string(reinterpret_cast<const char*>(image.text_area), image_length(image) - 1);
}

// 196 lines of 51 bytes, then 5 more: byte 10,001 is on text line 197, column 5.
std::string text_of_10001_bytes() {
    std::string t;
    for (int i = 0; i < 196; ++i)
        t += std::string(50, 'x') + "\n";
    return t + "xxxxx";
}

// Each source holds exactly one problem, so the one diagnostic's severity, position and wording
// can be checked; positions are file lines and columns, header lines counted.
TEST(SourceCheck, ReportsEachProblemWhereItIs) {
    struct Case {
        const char* name;
        std::string source;
        Severity severity;
        int line, column;
        const char* message_part;
    } const cases[] = {
        {"too long", with_header(text_of_10001_bytes()), Severity::error, 201, 5, "10001 bytes"},
        {"more line ends than the index holds", with_header(std::string(6999, '\n')),
         Severity::error, 7003, 1, "6999 line ends"},
        {"wide line", with_header("ok\n" + std::string(81, 'x') + "\n"), Severity::error, 6, 81,
         "81 columns"},
        {"wide by tabs", with_header("\t\t\t\t\t\t\t\t\t\tx\n"), Severity::error, 5, 11,
         "81 columns"},
        {"no code page 437 byte", with_header("snow \xe2\x98\x83\n"), Severity::error, 5, 6,
         "U+2603 has no code page 437 byte"},
        {"not UTF-8, reported once", with_header("ok\ncaf\xe9 and na\xefve\n"), Severity::error, 6,
         4, "not valid UTF-8 (byte 0xE9 here, and 1 more)"},
        {"link to line 0", with_header("{link 0}\n"), Severity::error, 5, 1,
         "leads to line 0; lines are numbered from 1"},
        {"link above the last line", with_header("a\nb {link 3}\n"), Severity::error, 6, 3,
         "leads to line 3, but the document has 2 lines"},
        {"link without digits", with_header("a {byte 15} b\n"), Severity::error, 5, 3,
         "has no line number"},
        {"broken menu entry", with_header("a\n  3{b}{link 9} Go{/b}\n"), Severity::error, 6, 7,
         "menu entry 3 leads to line 9"},
        {"digits swallowed by a link", with_header("a\nb\nsee {link 2}5 apples\n"), Severity::error,
         7, 13, "'5' right after the link's number joins it (a link to line 25)"},
        {"digits swallowed by a label link", with_header("{label top}a\n{link top}1\n"),
         Severity::error, 6, 11, "(a link to line 11)"},
        {"style left on", with_header("a {b}bold\nb\n"), Severity::warning, 5, 3,
         "{b} is still on at the end of the document; close it with {/b}"},
        {"title letter that is none", with_header("Tour\nx\n", "title: yes\n"), Severity::error, 6,
         1, "title line must start with '#'"},
        {"title letter that is not wanted", with_header("fine\nx\n", "title: no\n"),
         Severity::error, 6, 1, "reads it as a title line"},
        {"title letter unasked", with_header("#Plain\nx\n"), Severity::warning, 5, 1,
         "becomes the title line (no printing)"},
        {"markup in the title line", with_header("fT{b}itle\nx\n", "title: yes\n"),
         Severity::warning, 6, 3, "title row shows style codes and links as symbols"},
        {"colour out of range", "status: 300\ntext: 2\nhighlight: 3\n---\nx\n", Severity::error, 1,
         9, "'status' must be 0..255"},
        {"title header value", with_header("x\n", "title: maybe\n"), Severity::error, 4, 8,
         "'title' must be 'yes' or 'no'"},
        {"unknown label", with_header("a\n{link nowhere}\n"), Severity::error, 6, 1,
         "link to unknown label 'nowhere'"},
        {"label on the title line", with_header("f{label t}Title\nx\n", "title: yes\n"),
         Severity::error, 6, 2, "on the title line"},
        {"label after the last line end", with_header("a\n{label end}"), Severity::error, 6, 1,
         "after the last line end"},
        {"label name", with_header("{label 9lives}x\n"), Severity::error, 5, 1,
         "label name must be a letter"},
        {"a word after a link's target", with_header("1{link 1 alt}\n"), Severity::error, 5, 2,
         "only 'pick' may follow a link's target"},
        // A document that may be printed: control bytes reach the printer raw.
        {"a control byte in a printed document",
         with_header("fT\nbell {byte 7} and {byte 7}\n", "title: yes\n"), Severity::warning, 7, 6,
         "byte 7 (shown as '\xe2\x80\xa2') reaches a printer or a printed file as it is, a "
         "control code, not as '\xe2\x80\xa2' (and 1 more); write another character"},
        {"a glyph of a control byte", with_header("pT\nup \xe2\x86\x91\n", "title: yes\n"),
         Severity::warning, 7, 4, "byte 24 (shown as '\xe2\x86\x91') reaches a printer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made with make_unique, so the image, whose text area holds at least 10,001 bytes, lives
        // on the heap rather than on the stack.
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        // check_source returns true when no diagnostic is an error, so a case whose one problem is
        // a warning expects true and the others false.
        EXPECT_EQ(check_source(c.source, *image, diagnostics), c.severity != Severity::error);
        // ASSERT, not EXPECT: reading diagnostics[0] below needs exactly one entry, and on failure
        // every diagnostic found is printed.
        ASSERT_EQ(diagnostics.size(), 1u) << format_diagnostics("s", diagnostics);
        const SourceDiagnostic& d = diagnostics[0];
        EXPECT_EQ(d.severity, c.severity);
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.column, c.column);
        // Only a part of the message is matched, so the wording around it may change without
        // breaking the case.
        EXPECT_NE(d.message.find(c.message_part), std::string::npos) << d.message;
    }
}

// Links a reader cannot follow, and menu keys that do something else than
// the author wrote: warnings, since the viewer copes.
TEST(SourceCheck, WarnsAboutLinksReadersCannotReach) {
    const std::string below_the_picks(100, '\n');  // lines 1..100 are empty
    // Eight entries "1{link 1} " to "8{link 1} ", ten source bytes each, make 80 bytes; in "back
    // {link 1}" after them the link starts at column 86 and is the ninth link, so Alt-9.
    std::string eight_entries;
    for (char d = '1'; d <= '8'; ++d)
        eight_entries += std::string(1, d) + "{link 1} ";
    struct Case {
        const char* name;
        std::string source;
        int line, column;
        const char* message_part;
    } const cases[] = {
        {"a link that is no entry and no pick", with_header(below_the_picks + "see {link 1}\n"),
         105, 5, "readers cannot follow this link"},
        {"a cross reference among the first links", with_header("1{link 2} One\nSee {link 1}\n"), 6,
         5,
         "becomes the menu pick Alt-2 (the first nine links of lines 1 to 99 are picks); make it "
         "menu entry 2, or write {link 1 pick} if Alt-2 may lead here"},
        {"the link after eight entries", with_header(eight_entries + "back {link 1}\n"), 5, 86,
         "becomes the menu pick Alt-9"},
        {"a pick whose entry has another digit", with_header("2{link 1}\n"), 5, 2,
         "Alt-1 (the first nine links of lines 1 to 99 are picks), but its menu entry is 2; "
         "number it 1, or write {link 1 pick} if Alt-1 may lead here"},
        {"a back link among the picks of a long document",
         with_header("1{link top}\n{label top}1{link top} back\n" + below_the_picks), 6, 13,
         "but its menu entry is 1; number it 2, move it below line 99, or write {link top pick} "
         "if Alt-2 may lead here"},
        {"a link marked as a pick that is none",
         with_header(below_the_picks + "1{link 1 pick} a\n"), 105, 2,
         "this link is marked 'pick', but it is no menu pick (the first nine links of lines 1 to "
         "99 are); write {link 1}"},
        {"two links side by side", with_header("See 1{link 3}{link 4} here\nb\nc\nd\n"), 5, 14,
         "two links side by side: the viewer takes the first link's last digit ('3')"},
        {"entry 10", with_header("10{link 1}\n"), 5, 1,
         "menu entry 10: digit keys reach entries 1 to 9 only"},
        {"entry 11", with_header("11{link 1}\n"), 5, 1,
         "menu entry 11: digit keys reach entries 1 to 9 only, and the key 1 reads this one's "
         "last digit"},
        {"an entry behind one of the same digit",
         with_header(below_the_picks + "1{link 1} a\n1{link 2} b\n"), 106, 2,
         "no key reaches menu entry 1: on every page that shows it, an earlier entry 1"},
        {"a typographic apostrophe", with_header("it\xe2\x80\x99s\n"), 5, 3,
         "U+2019 has no code page 437 byte; write ''' (or build with --fix-typography)"},
        {"a dash", with_header("a \xe2\x80\x94 b\n"), 5, 3, "write '-'"},
        {"an ellipsis", with_header("and\xe2\x80\xa6\n"), 5, 4, "write '...'"},
    };
    // The return of check_source is not checked here: the typographic characters are errors and
    // the rest warnings, and each case is about where and what is reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        check_source(c.source, *image, diagnostics);
        ASSERT_EQ(diagnostics.size(), 1u) << format_diagnostics("s", diagnostics);
        const SourceDiagnostic& d = diagnostics[0];
        EXPECT_EQ(d.line, c.line);
        EXPECT_EQ(d.column, c.column);
        EXPECT_NE(d.message.find(c.message_part), std::string::npos) << d.message;
    }

    // Reachable after all: the same entry once a link leads to its line, and
    // the picks of a menu in order, with an entry below line 99.
    const std::string reachable[] = {
        with_header(below_the_picks + "1{link 1} a\n1{link 2} b\n2{link 102}\n"),
        with_header(eight_entries + "9{link 1}\n" + below_the_picks + "{b}1{/b}{link 1}\n"),
    };
    // These sources must give no diagnostic at all, not even a warning: the same digit made
    // reachable because another link leads to its line, and nine picks numbered 1 to 9 in order.
    for (const std::string& source : reachable) {
        // Both sources are longer than 40 bytes, so the trace shows their last 40, where the two
        // differ.
        SCOPED_TRACE(source.substr(source.size() - 40));
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        EXPECT_TRUE(check_source(source, *image, diagnostics));
        EXPECT_EQ(format_diagnostics("s", diagnostics), "");
    }
}

// The usual short document: a menu, and parts that end with a way back and
// on. Every back and next link is one of the first nine links; marked as a
// pick it is accepted as it is, and the mark changes no byte of the image.
TEST(SourceCheck, BackAndNextLinksMarkedAsPicks) {
    const std::string menu = "{label menu}MENU\n1{link a} A\n2{link b} B\n3{link c} C\n";
    // Three parts, each a label line and a line with two links, back to the menu and on to the
    // next part, the last part's next going to names[3], the menu; mark goes after the target, as
    // in "{link menu pick}".
    const auto parts = [](const std::string& mark) {
        std::string t;
        const char* names[] = {"a", "b", "c", "menu"};
        for (int i = 0; i < 3; ++i) {
            t += std::string("{label ") + names[i] + "}PART\n1{link menu" + mark +
                 "} back  2{link " + names[i + 1] + mark + "} next\n";
        }
        return t;
    };

    // Unmarked: 3 menu links and 6 part links make nine links on lines under 100, so links 4 to 9
    // are picks Alt-4 to Alt-9 whose entries read 1 or 2, one warning each; only warnings, so
    // check_source still returns true.
    auto plain = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(check_source(with_header(menu + parts("")), *plain, diagnostics));
    // Alt-4 .. Alt-9: each warned, each told the mark.
    ASSERT_EQ(diagnostics.size(), 6u) << format_diagnostics("s", diagnostics);
    for (const SourceDiagnostic& d : diagnostics) {
        EXPECT_EQ(d.severity, Severity::warning);
        EXPECT_NE(d.message.find(" pick} if Alt-"), std::string::npos) << d.message;
    }
    // The first warning is for part a's back link, the fourth link of the document, whose target
    // is the menu.
    EXPECT_NE(diagnostics[0].message.find("write {link menu pick} if Alt-4 may lead here"),
              std::string::npos)
        << diagnostics[0].message;

    // Marked: no diagnostic, and every byte of the image equals the unmarked one's, so "pick" only
    // quiets the check.
    auto marked = std::make_unique<DocumentImage>();
    diagnostics.clear();
    EXPECT_TRUE(check_source(with_header(menu + parts(" pick")), *marked, diagnostics));
    EXPECT_EQ(format_diagnostics("s", diagnostics), "");
    EXPECT_EQ(image_bytes(*marked), image_bytes(*plain));
}

// With fix_typography each typographic character that has a plain form is written as that form
// instead of being reported.
TEST(SourceCheck, FixesTypographyWhenAsked) {
    SourceOptions fix;
    fix.fix_typography = true;
    // Five typographic characters around plain letters; the expected text below shows the plain
    // form each one becomes.
    const std::string typographic =
        "\xe2\x80\x9cIt\xe2\x80\x99s\xe2\x80\x9d \xe2\x80\x93 so\xe2\x80\xa6";
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(check_source(with_header(typographic + "\n"), *image, diagnostics, fix));
    EXPECT_EQ(format_diagnostics("s", diagnostics), "");
    // The source's line end comes out as '\r' in the image text.
    EXPECT_EQ(text_bytes_of(*image), "\"It's\" - so...\r");
    // A character without a plain form stays an error.
    EXPECT_FALSE(
        check_source(with_header(typographic + "\xe2\x98\x83\n"), *image, diagnostics, fix));
    // The vector is reused: it was empty after the first call, so the one entry here is for
    // U+2603, and the characters that have a plain form raise nothing with the fix on.
    ASSERT_EQ(diagnostics.size(), 1u) << format_diagnostics("s", diagnostics);
    EXPECT_NE(diagnostics[0].message.find("U+2603 has no code page 437 byte"), std::string::npos);
}

// Each source here is unusual but correct: check_source must return true and report nothing, not
// even a warning.
TEST(SourceCheck, AcceptsWhatIsOnlyUnusual) {
    const std::string sources[] = {
        // Style codes, link markers and their digits take no columns (the
        // links are menu entries, as the first links of a document should be).
        with_header("{b}" + std::string(79, 'x') + "{/b}1{link 1}\n"),
        // A style code ends the number: the digit after it is text.
        with_header("a 1{link 1}{/b}5\n"),
        // A title that is asked for, and one whose letter lacks a line end.
        with_header("pPrinted\nbody 1{link 1}\n", "title: yes\n"),
        // A header line of dashes with blanks behind it.
        "status: 1\ntext: 2\nhighlight: 3\n--- \t\nx\n",
        with_header("fine", "title: no\n"),
        // A style code closed by another off code is closed for the viewer.
        with_header("{b}x{/u}\n"),
        // A byte order mark before the header.
        "\xEF\xBB\xBF" + with_header("x\n"),
        // Links known to be picks: a cross reference and a back link.
        with_header("1{link 2} One\nSee {link 1 pick} and 1{link 1 pick} back\n"),
        // Control bytes in a document that is never printed.
        with_header("#T\nbell {byte 7} \xe2\x86\x91\n", "title: yes\n"),
    };
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        EXPECT_TRUE(check_source(source, *image, diagnostics));
        EXPECT_EQ(format_diagnostics("s", diagnostics), "");
    }
}

// Diagnostics come out by position in the source, a warning at 6:1 before an error at 6:4, except
// that a note follows the error it belongs to even when it points earlier, as the note at 5:1
// after the duplicate label at 7:1.
TEST(SourceCheck, ReportsEveryProblemInSourceOrder) {
    const std::string source = with_header(
        "{label a}{link b}\n"
        "{b}\xe2\x98\x83\n"
        "{label a}{link 70}\n");
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_FALSE(check_source(source, *image, diagnostics));
    EXPECT_EQ(format_diagnostics("doc.txt", diagnostics),
              "doc.txt:5:10: error: link to unknown label 'b'\n"
              "doc.txt:6:1: warning: {b} is still on at the end of the document; close it "
              "with {/b}\n"
              "doc.txt:6:4: error: character U+2603 has no code page 437 byte\n"
              "doc.txt:7:1: error: label 'a' is defined twice\n"
              "doc.txt:5:1: note: the first definition of 'a' is here\n"
              "doc.txt:7:10: error: this link leads to line 70, but the document has 3 lines\n");
}

// What a message shows of names and source bytes: nothing a terminal acts
// on, each such byte as \xNN; nothing invisible that reorders or hides text,
// each such character as \u{NNNN}; readable text as it is.
TEST(Messages, ShowControlBytesAsEscapes) {
    // escape_controls gets raw text and must return exactly the shown string, each case compared
    // whole.
    struct Case {
        const char* name;
        std::string text, shown;
    } const cases[] = {
        {"plain", "doc.txt:5:1: error: it's {b}", "doc.txt:5:1: error: it's {b}"},
        {"an OSC", "\x1b]52;c;eA==\x07", "\\x1B]52;c;eA==\\x07"},
        {"NUL, tab, new line, DEL", std::string("a\0b\tc\nd\x7f", 8), "a\\x00b\\x09c\\x0Ad\\x7F"},
        {"C1 in UTF-8",
         "a\xc2\x9b"
         "2J\xc2\x80\xc2\x9f",
         "a\\xC2\\x9B2J\\xC2\\x80\\xC2\\x9F"},
        {"raw C1",
         "\x9b"
         "2J\x85",
         "\\x9B2J\\x85"},
        {"not UTF-8", "caf\xe9 \xff", "caf\\xE9 \\xFF"},
        {"a cut character", "\xe2\x80", "\\xE2\\x80"},
        {"an overlong ESC and a surrogate", "\xc0\x9b\xed\xa0\x80", "\\xC0\\x9B\\xED\\xA0\\x80"},
        {"printable UTF-8", "\xe2\x80\x99 \xc2\xa0\xc3\xa9 \xf0\x9f\x98\x80",
         "\xe2\x80\x99 \xc2\xa0\xc3\xa9 \xf0\x9f\x98\x80"},
        {"a backslash", "a\\x1B", "a\\x1B"},
        // They reorder or hide what is around them, so a message would read
        // otherwise than it is.
        {"bidi controls", "'\u202Eabc\u2066' \u200F\u061C",
         "'\\u{202E}abc\\u{2066}' \\u{200F}\\u{061C}"},
        {"zero-width, soft hyphen, BOM, tags", "a\u200Bb\u200Dc\u00ADd\uFEFF\U000E0041",
         "a\\u{200B}b\\u{200D}c\\u{00AD}d\\u{FEFF}\\u{E0041}"},
        {"line and paragraph separators", "a\u2028b\u2029", "a\\u{2028}b\\u{2029}"},
        {"their neighbours stay", "\u200A\u2030\u2065\uFFFC", "\u200A\u2030\u2065\uFFFC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_controls(c.text), c.shown) << c.name;
}

// A link to a label is written as byte 0x0F followed by the decimal number of the label's line,
// and the source's line ends become '\r'.
TEST(Labels, BecomeTheLineNumbersTheViewerUses) {
    struct Case {
        const char* name;
        std::string source;
        std::string text;
    } const cases[] = {
        {"without a title", with_header("{link end}\nx\n{label end}y\n"),
         "\x0f"
         "3\rx\ry\r"},
        {"with a title", with_header("fT\n{link b}\n{label b}z\n", "title: yes\n"),
         "fT\r\x0f"
         "2\rz\r"},
        {"in the middle of a line", with_header("a{label m}b\n{link m}\n"),
         "ab\r\x0f"
         "1\r"},
        {"after a line end written as a byte", with_header("a{byte 13}{label x}b\n{link x}\n"),
         "a\rb\r\x0f"
         "2\r"},
        {"with two-digit numbers", with_header(std::string(11, '\n') + "{label k}{link k}\n"),
         std::string(11, '\r') + "\x0f"
                                 "12\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        EXPECT_TRUE(check_source(c.source, *image, diagnostics))
            << format_diagnostics("s", diagnostics);
        EXPECT_EQ(text_bytes_of(*image), c.text);
    }
}

// Reads a source and checks it; a failing check is recorded as a non-fatal failure naming the
// file, and the image is returned however the check left it.
std::unique_ptr<DocumentImage> compile_file(const std::string& path) {
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(check_source(file_text(path), *image, diagnostics))
        << format_diagnostics(path, diagnostics);
    return image;
}

// Extracts a source with a comment in it, compiles it back with compile_source, and asks for no
// diagnostic and the same bytes over the whole image, so nothing is lost on the way, neither text
// nor colours nor fill.
void expect_round_trip(const DocumentImage& image) {
    const std::string source = extract_source(image, "a comment");
    auto again = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(compile_source(source, *again, diagnostics))
        << format_diagnostics("extracted", diagnostics);
    EXPECT_EQ(format_diagnostics("extracted", diagnostics), "");
    // On a mismatch the extracted source is printed to show what came out.
    EXPECT_EQ(image_bytes(*again), image_bytes(image)) << source;
}

// Each document is built from its source under PELLIX_SOURCE_DIR; a failure to compile stops the
// whole test at the ASSERT, since the round trip needs an image.
TEST(Extract, GivesBackTheDocumentsImages) {
    for (const char* path : {"images/manual.txt", "images/order-form.txt", "examples/tour.txt",
                             "tests/e2e/menu.txt"}) {
        SCOPED_TRACE(path);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        ASSERT_TRUE(compile_source(file_text(std::string(PELLIX_SOURCE_DIR) + "/" + path), *image,
                                   diagnostics));
        expect_round_trip(*image);
    }
}

// Extraction writes a title header when the image has one and turns link targets back into labels
// made from the words of the target line, as the exact source pieces searched for show.
TEST(Extract, NamesLinkTargetsWithLabels) {
    const auto image = compile_file(std::string(PELLIX_SOURCE_DIR) + "/examples/tour.txt");
    const std::string source = extract_source(*image);
    EXPECT_NE(source.find("title: yes\n---\nfA Guided Tour"), std::string::npos);
    EXPECT_NE(source.find("{u}M A I N   M E N U{/u}{label main-menu}\n"), std::string::npos);
    EXPECT_NE(source.find("1{link moving-around} Moving around"), std::string::npos);
    EXPECT_NE(source.find("{{label prices}"), std::string::npos);
}

// make_image builds images from raw text bytes without check_source, so these texts include what
// no source would pass, broken links among them, and the extractor must still write a source that
// compiles back to the same bytes.
TEST(Extract, WritesEveryByteSoThatItComesBack) {
    struct Case {
        const char* name;
        std::string text;
    };
    std::string all_bytes;
    // Every byte value but 13 goes in, with a '\r' after 31, 63, ... 255: 255 bytes and 8 line
    // ends; the case adds one more '\r', an empty line at the end.
    for (int b = 0; b < 256; ++b) {
        if (b == 13) continue;
        all_bytes.push_back(static_cast<char>(b));
        if (b % 32 == 31) all_bytes.push_back('\r');
    }
    const Case cases[] = {
        {"every byte", all_bytes + "\r"},
        {"a title letter without a line end", "fabc"},
        {"a title with markup",
         "f{\x06T\x05\x0f"
         "1\rbody\r"},
        {"links with leading zeros, broken, joined and without digits",
         "\x0f"
         "01\r\x0f"
         "999\r\x0f\x06"
         "12\r\x0f"
         "2"},
        {"two labels from the same words",
         "Line\rLine\r\x0f"
         "1\x0f"
         "2\r"},
        {"an empty text", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_unique<DocumentImage>();
        // Colours 0x0A, 0x1F and 0xE0 for status, text and highlight, the order in which
        // make_image takes them, as WritesColoursAsNames shows.
        make_image(c.text, 0x0A, 0x1F, 0xE0, *image);
        expect_round_trip(*image);
    }
}

// Colours come out as names, and every attribute byte comes back the same.
TEST(Extract, WritesColoursAsNames) {
    // An attribute byte's low four bits are the foreground and its high four the background: 0x0A
    // is light green on black, 0x1F white on blue, 0x80 black on dark grey.
    auto image = std::make_unique<DocumentImage>();
    make_image("x\r", 0x0A, 0x1F, 0x1E, *image);
    EXPECT_NE(extract_source(*image).find("status: light green on black\n"
                                          "text: white on blue\n"
                                          "highlight: yellow on blue\n"),
              std::string::npos)
        << extract_source(*image);
    make_image("x\r", 0x80, 0x8F, 0x70, *image);
    EXPECT_NE(extract_source(*image).find("status: black on dark grey\n"
                                          "text: white on dark grey\n"
                                          "highlight: black on light grey\n"),
              std::string::npos)
        << extract_source(*image);
    // All 256 values in each field: status b, text 255 - b, highlight b * 7 cut to a byte, so for
    // b = 40 the highlight is 280 - 256 = 24 (0x18).
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        make_image("x\r", static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(255 - b),
                   static_cast<std::uint8_t>(b * 7), *image);
        expect_round_trip(*image);
    }
}

// A file with the given images at the given offsets, filled with 'g' around them.
std::string program_with(const std::vector<std::pair<std::size_t, std::string>>& parts,
                         std::size_t size) {
    // Fills size bytes with 'g' and writes each part over them at its offset; in every use here
    // the parts neither overlap nor run past the end.
    std::string program(size, 'g');
    for (const auto& [at, bytes] : parts)
        program.replace(at, bytes.size(), bytes);
    return program;
}

TEST(ProgramFile, FindsOnlyWellFormedImages) {
    // A real image of "hello\r" to copy and damage; its first two bytes hold the text length, low
    // byte first.
    auto image = std::make_unique<DocumentImage>();
    make_image("hello\r", 1, 2, 3, *image);
    const std::string good = image_bytes(*image);
    std::string bad_length = good, unfilled = good, full = good;
    // 0x12 + 0x27 * 256 = 18 + 9,984 = 10,002, one more than the 10,001 text bytes an image holds,
    // so no image is found there.
    bad_length[0] = 0x12;  // 10,002
    bad_length[1] = 0x27;
    unfilled[8 + 100] = 'x';  // a byte after the text that is not a fill space
    // 0x2711 is 10,001: the text fills the whole area, so no fill byte is left to check and the
    // image counts, though its text bytes are "hello" and the fill.
    full[0] = 0x11;           // 10,001: no fill to check
    full[1] = 0x27;
    // The first eight bytes alone are no image: find_images wants the whole image within the file,
    // as the cut-off case also shows.
    const std::string marker_only = good.substr(0, 8);
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::size_t> offsets;
    } const cases[] = {
        {"one", program_with({{1000, good}}, 30000), {1000}},
        {"at the very start and end",
         program_with({{0, good}, {30000 - good.size(), good}}, 30000),
         {0, 30000 - good.size()}},
        {"none", std::string(30000, 'g'), {}},
        {"a length out of range", program_with({{10, bad_length}}, 30000), {}},
        {"text after the length", program_with({{10, unfilled}}, 30000), {}},
        {"a full text", program_with({{10, full}}, 30000), {10}},
        {"cut off by the end of the file",
         program_with({{20, good.substr(0, good.size() - 1)}}, 20 + good.size() - 1),
         {}},
        {"a marker and nothing else", program_with({{50, marker_only}}, 30000), {}},
    };
    // find_images returns the offset of every well-formed image in file order, and an empty list
    // when there is none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_images(c.program), c.offsets);
    }

    std::size_t offset = 0;
    std::string error;
    // find_the_image needs exactly one image: none and two are both refused, the error saying
    // which.
    EXPECT_FALSE(find_the_image(std::string(30000, 'g'), offset, error));
    EXPECT_NE(error.find("no document image"), std::string::npos) << error;
    EXPECT_FALSE(find_the_image(program_with({{0, good}, {15000, good}}, 30000), offset, error));
    EXPECT_NE(error.find("2 document images"), std::string::npos) << error;
}

// A fresh folder under the system's temporary folder, removed with all it holds when the object
// goes; mkdtemp writes the unique name into t's own buffer, and the pointer it returns becomes the
// path.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "pellix-test-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    // The error_code form of remove_all reports a failure in ec instead of throwing, so the
    // destructor does not throw.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // The names of the folder's entries, used to see that writes leave no extra file behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename().string());
        return out;
    }
};

TEST(ProgramFile, WritesWholeFilesOrNone) {
    TempFolder folder;
    const std::string target = (folder.path / "viewer").string();
    std::string error;

    // The third argument asks for an executable file: after the second write the owner's execute
    // bit is set and the content is wholly replaced.
    ASSERT_TRUE(write_file_atomically(target, "old", false, error)) << error;
    ASSERT_TRUE(write_file_atomically(target, "new program", true, error)) << error;
    EXPECT_EQ(file_text(target), "new program");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"viewer"});  // no temporary file left

    // A write into a folder that does not exist, or over a name that is a folder, fails with its
    // reason, and afterwards the folder holds only "viewer" and "sub": the failed writes left
    // nothing.
    EXPECT_FALSE(
        write_file_atomically((folder.path / "missing" / "viewer").string(), "x", true, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    std::filesystem::create_directory(folder.path / "sub");
    EXPECT_FALSE(write_file_atomically((folder.path / "sub").string(), "x", true, error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_EQ(folder.names().size(), 2u);

    std::string bytes;
    // read_file refuses a folder and a missing name alike, the latter with "cannot open".
    EXPECT_FALSE(read_file((folder.path / "sub").string(), bytes, error));
    EXPECT_FALSE(read_file((folder.path / "nothing").string(), bytes, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// A file that is not a source (here a megabyte of snowmen) gives a bounded
// list, whatever the number of problems in it.
TEST(SourceCheck, KeepsABoundedListOfProblems) {
    // Each line is three U+2603 characters (9 bytes) and a line end, 10 bytes; lines are added
    // until the text reaches 2^20 - 100 = 1,048,476 bytes, which it passes at 1,048,480.
    std::string text;
    while (text.size() < (std::size_t{1} << 20) - 100)
        text += "\xe2\x98\x83\xe2\x98\x83\xe2\x98\x83\n";
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_FALSE(check_source(with_header(text), *image, diagnostics));
    // diagnostic_limit diagnostics are listed, and one more entry closes the list to tell how many
    // were left out.
    ASSERT_EQ(diagnostics.size(), diagnostic_limit + 1);
    // Each snowman, then the text's line ends: too many bytes, too many line ends.
    const std::size_t errors = text.size() / 10 * 3 + 2;
    // 1,048,480 bytes are 104,848 lines of 3 errors each, plus the 2 for size and line ends:
    // 314,546 errors, of which all past diagnostic_limit are counted in more.
    EXPECT_EQ(diagnostics.back().more, errors - diagnostic_limit);
    // error_count counts the unlisted errors too, not just the entries.
    EXPECT_EQ(error_count(diagnostics), errors);
    const std::string shown = format_diagnostics("s", diagnostics);
    EXPECT_NE(shown.find("s:5:1: error: character U+2603"), std::string::npos);
    // The closing note gives the count twice: all that are left out, then how many of those are
    // errors, here every one.
    const std::string last = "s: note: ... and " + std::to_string(errors - diagnostic_limit) +
                             " more (" + std::to_string(errors - diagnostic_limit) +
                             " errors), not listed\n";
    EXPECT_TRUE(shown.ends_with(last)) << shown.substr(shown.size() - 200);

    // Warnings alone past the limit keep the list free of errors.
    std::vector<SourceDiagnostic> warnings;
    // diagnostic_limit + 5 warnings fill the list past its limit while has_errors stays false; an
    // error added after that is still seen by has_errors.
    for (std::size_t i = 0; i < diagnostic_limit + 5; ++i)
        add_diagnostic(warnings, diagnostic_at(1, 1, "w", Severity::warning));
    EXPECT_FALSE(has_errors(warnings));
    add_diagnostic(warnings, diagnostic_at(1, 1, "e"));
    EXPECT_TRUE(has_errors(warnings));
}

// A FIFO, a file one byte over source_size_limit, a folder and a missing name, each refused with
// its reason; the message for 1,048,577 bytes shows the limit is 1 MiB, 1,048,576 bytes.
TEST(ProgramFile, ReadsOnlyRegularFilesWithinTheLimit) {
    TempFolder folder;
    const std::string fifo = (folder.path / "fifo").string();
    const std::string big = (folder.path / "big.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string error;
    ASSERT_TRUE(write_file_atomically(big, std::string(source_size_limit + 1, 'x'), false, error));
    struct Case {
        std::string path;
        std::size_t limit;
        const char* message_part;
    } const cases[] = {
        {fifo, source_size_limit, "is a FIFO"},  // and never waits for a writer
        {big, source_size_limit, "is 1048577 bytes; at most 1 MiB are read"},
        {folder.path.string(), source_size_limit, "folder"},
        {(folder.path / "none").string(), source_size_limit, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes;
        EXPECT_FALSE(read_file(c.path, bytes, error, c.limit));
        EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
    }
    std::string bytes;
    // The same file passes once the limit is one byte higher, so a file of exactly the limit is
    // read.
    EXPECT_TRUE(read_file(big, bytes, error, source_size_limit + 1)) << error;

    // Standard input is read to its end, within the same limit.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "abc", 3), 3);
    ::close(p[1]);
    // Limit 2 is refused with "more than 2 bytes"; limit 3, the exact size, reads all three.
    EXPECT_FALSE(read_to_end(p[0], bytes, error, 2));
    EXPECT_NE(error.find("more than 2 bytes"), std::string::npos) << error;
    ::close(p[0]);
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::write(p[1], "abc", 3), 3);
    ::close(p[1]);
    EXPECT_TRUE(read_to_end(p[0], bytes, error, 3)) << error;
    EXPECT_EQ(bytes, "abc");
    ::close(p[0]);
}

// write_output_file writes through links and into special files instead of replacing them with a
// new regular file.
TEST(ProgramFile, WritesOutputsAsCompilersDo) {
    TempFolder folder;
    std::string error;
    const auto at = [&](const char* name) { return (folder.path / name).string(); };
    // lstat describes the name itself, a link as a link, so kind shows whether each link stayed in
    // place; 0 when the name does not exist.
    auto kind = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
    };

    // A link is followed, relative to its own folder; the link stays.
    std::filesystem::create_directory(folder.path / "real");
    ASSERT_TRUE(write_file_atomically(at("real/viewer"), "old", false, error));
    // The link holds a relative target, resolved from the link's own folder; link-to-link adds a
    // second step, and both stay links while real/viewer gets the new content.
    std::filesystem::create_symlink("real/viewer", folder.path / "link");
    std::filesystem::create_symlink("link", folder.path / "link-to-link");
    ASSERT_TRUE(write_output_file(at("link-to-link"), "new", true, error)) << error;
    EXPECT_EQ(kind(at("link")), S_IFLNK);
    EXPECT_EQ(kind(at("link-to-link")), S_IFLNK);
    EXPECT_EQ(file_text(at("real/viewer")), "new");
    // A link to a name not yet taken makes that file.
    std::filesystem::create_symlink("real/later", folder.path / "dangling");
    ASSERT_TRUE(write_output_file(at("dangling"), "made", false, error)) << error;
    EXPECT_EQ(file_text(at("real/later")), "made");
    EXPECT_EQ(kind(at("dangling")), S_IFLNK);
    // A link to itself never ends at a file, so the write fails with a message about symbolic
    // links.
    std::filesystem::create_symlink("loop", folder.path / "loop");
    EXPECT_FALSE(write_output_file(at("loop"), "x", false, error));
    EXPECT_NE(error.find("symbolic links"), std::string::npos) << error;

    // A FIFO is written in place when read, refused at once when not.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(write_output_file(at("fifo"), "x", false, error));
    EXPECT_NE(error.find("nothing reads from it"), std::string::npos) << error;
    // A reader opened with O_NONBLOCK lets the write go through; the 7 bytes of "through" arrive
    // and the node stays a FIFO.
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(write_output_file(at("fifo"), "through", true, error)) << error;
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
    EXPECT_EQ(kind(at("fifo")), S_IFIFO);

    // A character device (made only where that is allowed) keeps its node.
    if (::mknod(at("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_TRUE(write_output_file(at("null"), "gone", true, error)) << error;
        EXPECT_EQ(kind(at("null")), S_IFCHR);
    }
    const std::vector<std::string> names = folder.names();
    // Names starting with a dot are taken here as left-over temporary files; none may remain after
    // all the writes above.
    for (const std::string& name : names)
        EXPECT_FALSE(name.starts_with('.')) << name;  // no temporary file left
}

TEST(ProgramFile, TellsAProgramByItsHeader) {
    // An ELF header up to e_type: class, byte order, version; then the type.
    auto elf = [](char order, int type, int machine = 62) {
        // Bytes 0 to 6: "\x7fELF", class 2 (64-bit), the byte order, version 1; e_type is at 16
        // and e_machine at 18, two bytes each, and machine 62 is x86-64 in the ELF standard.
        std::string h(64, '\0');
        h.replace(0, 7,
                  std::string("\x7f"
                              "ELF\x02") +
                      order + "\x01");
        // Order 1 (little-endian) puts the value in the low byte at 16 and 18, order 2
        // (big-endian) at 17 and 19; values stay under 256, so one byte each is enough.
        h[order == 1 ? 16 : 17] = static_cast<char>(type);
        h[order == 1 ? 18 : 19] = static_cast<char>(machine);
        return h;
    };
    // A PE header: the DOS stub's pointer, the signature, the machine and characteristics.
    auto pe = [](int machine, int characteristics, std::size_t size = 0x200) {
        // "MZ", the PE header's offset 0x80 stored at 0x3c, the "PE\0\0" signature there, the
        // machine word at 0x84 and the characteristics word at 0x96 (0x80 + 4 + 18), both
        // little-endian.
        std::string h(size, '\0');
        h.replace(0, 2, "MZ");
        h[0x3c] = static_cast<char>(0x80);
        h.replace(0x80, 4, std::string("PE\0\0", 4));
        h[0x84] = static_cast<char>(machine & 0xff);
        h[0x85] = static_cast<char>(machine >> 8);
        h[0x96] = static_cast<char>(characteristics & 0xff);
        h[0x97] = static_cast<char>(characteristics >> 8);
        return h;
    };
    struct Case {
        const char* name;
        std::string file;
        bool program;
    } const cases[] = {
        {"an executable", elf(1, 2), true},
        {"a position-independent executable", elf(1, 3), true},
        {"a big-endian executable", elf(2, 2), true},
        {"an object file", elf(1, 1), false},
        {"a core dump", elf(1, 4), false},
        {"a cut header", elf(1, 2).substr(0, 17), false},
        {"an arm64 program", elf(1, 3, 183), true},
        {"a program for a machine no target has", elf(1, 2, 3), false},
        {"a Windows program", pe(0x8664, 0x22), true},
        {"a Windows DLL", pe(0x8664, 0x2022), false},
        {"a Windows program for another machine", pe(0x14c, 0x22), false},
        {"a Windows object with a PE header", pe(0x8664, 0x20), false},
        {"a cut Windows program", pe(0x8664, 0x22).substr(0, 0x90), false},
        {"a DOS program", std::string("MZ") + std::string(0x100, '\0'), false},
        {"a script", "#!/bin/sh\nexec viewer\n", false},
        {"a web page", "<!DOCTYPE html>\n", false},
    };
    // By the PE standard 0x22 marks an executable, large-address-aware image, 0x2000 adds the DLL
    // flag and 0x20 alone lacks the executable flag; 0x8664 is x86-64 and 0x14c 32-bit x86. ELF
    // types 2 and 3 count, 1 and 4 do not.
    for (const Case& c : cases)
        EXPECT_EQ(is_executable_program(c.file), c.program) << c.name;
#ifdef PELLIX_MANUAL_VIEWER
    // When the build has a manual viewer, that real file must pass as well.
    EXPECT_TRUE(is_executable_program(file_text(PELLIX_MANUAL_VIEWER)));
#endif
    // Which target each is, as info and extract say.
    EXPECT_EQ(target_of(elf(1, 3, 183))->name, "linux-arm64");
    EXPECT_EQ(target_of(elf(1, 2, 243))->name, "linux-riscv64");
    EXPECT_EQ(target_of(pe(0x8664, 0x22))->name, "windows-x86_64");
    EXPECT_EQ(target_of("<!DOCTYPE html>\n<script id=\"pellix-engine\" "
                        "type=\"application/wasm;base64\"></script>")
                  ->name,
              "web");
}

// An engine of the wrong kind, or one cut short, is refused with what it is.
TEST(Targets, EachEngineMustBeOfItsTargetsContainer) {
    // A minimal PE header: machine 0x8664 written low byte first right after the signature,
    // characteristics 0x22 for an executable.
    std::string error;
    std::string exe(0x200, '\0');
    exe.replace(0, 2, "MZ");
    exe[0x3c] = static_cast<char>(0x80);
    exe.replace(0x80, 6, std::string("PE\0\0\x64\x86", 6));
    exe[0x96] = 0x22;
    // target_named returns a pointer, null for a name that is no target, such as "all".
    const Target& linux = *target_named("linux-x86_64");
    const Target& windows = *target_named("windows-x86_64");
    EXPECT_TRUE(engine_fits_target(exe, windows, error));
    // The error names what the engine is and what the target's engine must be.
    EXPECT_FALSE(engine_fits_target(exe, linux, error));
    EXPECT_NE(error.find("is a Windows program (PE) for windows-x86_64; the engine of "
                         "linux-x86_64 is a Linux program (ELF)"),
              std::string::npos)
        << error;
    EXPECT_FALSE(engine_fits_target(exe.substr(0, 0x90), windows, error));
    EXPECT_NE(error.find("damaged or cut Windows program"), std::string::npos) << error;
    EXPECT_EQ(target_named("all"), nullptr);
}

// A real engine cut anywhere past its headers still holds its image; it is
// refused all the same, since what it loads or its sections would be gone.
TEST(Targets, AnEngineCutShortIsRefused) {
    struct Engine {
        const char* path;
        const char* target;
    };
    std::vector<Engine> engines;
#ifdef PELLIX_MANUAL_VIEWER
    engines.push_back({PELLIX_MANUAL_VIEWER, "linux-x86_64"});
#endif
#ifdef PELLIX_WINDOWS_ENGINE
    engines.push_back({PELLIX_WINDOWS_ENGINE, "windows-x86_64"});
#endif
    // Only the engines this build has are checked; with neither one the test is skipped.
    if (engines.empty()) GTEST_SKIP() << "no engine in this build";
    for (const Engine& e : engines) {
        const std::string whole = file_text(e.path);
        const Target& target = *target_named(e.target);
        std::string error;
        EXPECT_TRUE(engine_fits_target(whole, target, error)) << e.path << ": " << error;
        std::size_t image = 0;
        ASSERT_TRUE(find_the_image(whole, image, error)) << e.path;
        // The offset just past the whole image, where the second cut is placed one byte later.
        const std::size_t after_image = image + sizeof(DocumentImage);
        // Three cuts: one byte short of the whole file, one byte past the image, and halfway
        // between the image's end and the file's end; the ASSERT below shows each still holds the
        // image.
        for (const std::size_t size :
             {whole.size() - 1, after_image + 1, (after_image + whole.size()) / 2}) {
            const std::string cut = whole.substr(0, size);
            ASSERT_TRUE(find_the_image(cut, image, error)) << e.path << " cut at " << size;
            EXPECT_FALSE(engine_fits_target(cut, target, error)) << e.path << " cut at " << size;
            EXPECT_NE(error.find("is cut short: "), std::string::npos) << error;
        }
    }
}

// The loader's checksum: a set field is computed again after the patch, a
// zero one stays zero.
TEST(Targets, KeepsThePeChecksumTrue) {
    // The smallest PE frame for the checksum: "MZ", the header offset 0x80 at 0x3c and the
    // signature, every other byte zero.
    std::string exe(0x200, '\0');
    exe.replace(0, 2, "MZ");
    exe[0x3c] = static_cast<char>(0x80);
    exe.replace(0x80, 4, std::string("PE\0\0", 4));
    const std::size_t field = pe_checksum_offset(exe);
    // The checksum lies 64 bytes into the optional header, which starts after the 4-byte signature
    // and the 20-byte file header: 0x80 + 24 + 64.
    ASSERT_EQ(field, 0x80u + 24 + 64);
    std::string unset = exe;
    // A checksum field of zero is left zero, so the copy must come back unchanged.
    update_pe_checksum(unset);
    EXPECT_EQ(unset, exe);
    exe[field] = 1;
    // The 1 written in the field is left out of the sum: 0x5a4d + 0x0080 + 0x4550 = 0xa01d, plus
    // the length 0x200 gives 0xa21d, stored low byte first as 1d a2 00 00.
    update_pe_checksum(exe);
    // By hand: the words "MZ" 0x5a4d, 0x0080 and "PE" 0x4550, then the length 0x200.
    EXPECT_EQ(exe.substr(field, 4), std::string("\x1d\xa2\0\0", 4));
}

// A viewer's title goes over every placeholder, cut at a whole character
// that fits before the NUL, the rest NULs; what follows is untouched.
TEST(Targets, WritesTheTitleOverThePlaceholder) {
    // Writes each UTF-16 code unit low byte first, the form in which the placeholder lies in the
    // engine.
    auto utf16 = [](std::u16string_view text) {
        std::string bytes;
        for (const char16_t u : text) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        return bytes;
    };
    // pe_title_marker, then dots up to pe_title_units - 1 units, then a NUL: pe_title_units units
    // in all, placed twice in the engine between other bytes.
    std::u16string placeholder(pe_title_marker.begin(), pe_title_marker.end());
    placeholder.resize(pe_title_units - 1, u'.');
    placeholder += u'\0';
    const std::string engine = "head" + utf16(placeholder) + "mid" + utf16(placeholder) + "tail";
    struct Case {
        std::string title;
        std::u16string written;
    } const cases[] = {
        {"Field notes", u"Field notes"},
        {"Ünïcode ☺ 𝄞", u"Ünïcode ☺ 𝄞"},
        // 126 letters and a character of two units: it does not fit whole.
        {std::string(126, 'a') + "𝄞", std::u16string(126, u'a')},
        {std::string(200, 'b'), std::u16string(127, u'b')},
    };
    // Room before the NUL is 127 units: 126 'a' and a two-unit character would make 128, so that
    // character is dropped whole rather than split, and 200 'b' are cut to 127.
    for (const Case& c : cases) {
        std::string viewer = engine;
        // set_pe_title returns how many placeholders it wrote, 2 here; each is filled with the
        // title and then NULs, and "head", "mid" and "tail" must be untouched.
        EXPECT_EQ(set_pe_title(viewer, c.title), 2) << c.title;
        std::u16string expected = c.written;
        expected.resize(pe_title_units, u'\0');
        EXPECT_EQ(viewer, "head" + utf16(expected) + "mid" + utf16(expected) + "tail") << c.title;
    }
    // With no placeholder nothing is written, 0 is returned and the bytes stay as they were.
    std::string older = "an engine with no placeholder";
    EXPECT_EQ(set_pe_title(older, "x"), 0);
    EXPECT_EQ(older, "an engine with no placeholder");
}

#ifdef PELLIX_WINDOWS_ENGINE
// The sum is the one mingw-w64's linker writes into the engine.
TEST(Targets, ComputesThePeChecksumAsTheLinkerDoes) {
    // The stored checksum, read as a little-endian 32-bit value, must be set and equal what
    // pe_checksum computes over the same file.
    const std::string engine = file_text(PELLIX_WINDOWS_ENGINE);
    const std::size_t field = pe_checksum_offset(engine);
    ASSERT_NE(field, 0u);
    const unsigned written = static_cast<unsigned char>(engine[field]) |
                             static_cast<unsigned char>(engine[field + 1]) << 8 |
                             static_cast<unsigned char>(engine[field + 2]) << 16 |
                             static_cast<unsigned>(static_cast<unsigned char>(engine[field + 3]))
                                 << 24;
    ASSERT_NE(written, 0u);
    EXPECT_EQ(pe_checksum(engine), written);
}
#endif

// engine_places lists where to look, in order: beside the program, then
// lib/pellix/engines/<target>/ and libexec/pellix/ under the parent of the program's folder.
TEST(ProgramFile, LooksForTheEngineBesideThenWhereInstalled) {
    const Target& linux = *target_named("linux-x86_64");
    const Target& windows = *target_named("windows-x86_64");
    // For /usr/bin/pellix the parent is /usr; the Windows engine's name ends in .exe and, beside
    // the program, sits in a "windows" subfolder.
    EXPECT_EQ(engine_places("/usr/bin/pellix", linux),
              (std::vector<std::string>{"/usr/bin/pellix-engine",
                                        "/usr/lib/pellix/engines/linux-x86_64/pellix-engine",
                                        "/usr/libexec/pellix/pellix-engine"}));
    // The cross build leaves its engine in its own folder; installed, it
    // is in the engines' folder of its target.
    EXPECT_EQ(
        engine_places("/home/a/build/pellix", windows),
        (std::vector<std::string>{"/home/a/build/windows/pellix-engine.exe",
                                  "/home/a/lib/pellix/engines/windows-x86_64/pellix-engine.exe",
                                  "/home/a/libexec/pellix/pellix-engine.exe"}));
}

// The version make-image leaves beside the image, as pellix info reads it
// from the bytes of any engine.
TEST(ProgramFile, ReadsTheEngineVersionBesideTheImage) {
    // A stamp is the marker, 1 to 32 characters, then a NUL; an empty, longer or unterminated one,
    // or one holding a control or a space, is passed over, the first good stamp is returned, and
    // "" when there is none.
    const std::string marker = engine_version_marker;
    const std::string nul(1, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::string version;
    } const cases[] = {
        {"a stamp among other bytes",
         "\x7f"
         "ELF.." +
             marker + "4.4" + nul + "xyz",
         "4.4"},
        {"letters and signs", marker + "4.5~rc1+git-2" + nul, "4.5~rc1+git-2"},
        {"the longest", marker + std::string(32, '9') + nul, std::string(32, '9')},
        {"one too long", marker + std::string(33, '9') + nul, ""},
        {"no NUL at the end of the file", "ab" + marker + "4.4", ""},
        {"an empty version", marker + nul, ""},
        {"a control in it", marker + "4.\x1b[2J" + nul, ""},
        {"the first of two is broken", marker + "4 4" + nul + marker + "4.6" + nul, "4.6"},
        {"an engine from before stamps",
         "\x7f"
         "ELF and no stamp",
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine_version(c.bytes), c.version) << c.name;
}

// figures_of reads an image as the viewer would: title, print permission, links with their keys
// and picks, colours.
TEST(ImageFigures, ShowWhatTheViewerWillDo) {
    const auto image = compile_file(std::string(PELLIX_SOURCE_DIR) + "/examples/tour.txt");
    const ImageFigures f = figures_of(*image);
    // length is one more than text_bytes, the same extra byte text_bytes_of drops.
    EXPECT_EQ(f.length, f.text_bytes + 1);
    EXPECT_TRUE(f.has_title);
    EXPECT_EQ(f.title, "A Guided Tour of the pellix Viewer");
    EXPECT_EQ(f.permission, PrintPermission::printer_or_file);
    EXPECT_EQ(f.picks, 9);
    ASSERT_GE(f.links.size(), 10u);
    // The first nine links are picks 1 to 9, and in this document each is the menu entry of the
    // same digit.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(f.links[k].menu_key, '1' + k);
        EXPECT_EQ(f.links[k].pick, k + 1);
    }
    for (const LinkFigure& link : f.links) {
        EXPECT_TRUE(link.valid) << "line " << link.line;
        EXPECT_LE(link.line, f.lines);
    }
    // Every part leads back to the line of the main menu.
    const std::string back = f.links[9].target;
    // links[9], the first link after the picks, leads to the main menu; the last link leads to the
    // same line and is no pick.
    EXPECT_EQ(f.links.back().target, back);
    EXPECT_EQ(f.links.back().pick, 0);

    auto menu = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> ignored;
    compile_source(file_text(std::string(PELLIX_SOURCE_DIR) + "/tests/e2e/menu.txt"), *menu,
                   ignored);
    // describe_figures writes one labelled line per figure, colours by name followed by their
    // byte, then a line per link.
    const std::string text = describe_figures(figures_of(*menu));
    EXPECT_NE(text.find("title       \"The Menu Test Document\" (printing to a printer or a "
                        "file)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("links       3 (1 broken)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("status      light green on black (0x0A)\n"
                        "text        white on blue (0x1F)\n"
                        "highlight   yellow on blue (0x1E)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  line 4, entry 3, Alt-3     -> line 999  BROKEN\n"), std::string::npos)
        << text;

    // The viewer reads the last '1' of "11", which is not the entry meant.
    auto eleven = std::make_unique<DocumentImage>();
    make_image(
        "1\x0f"
        "2\r11\x0f"
        "1\r",
        1, 2, 3, *eleven);
    const std::string listed = describe_figures(figures_of(*eleven));
    EXPECT_NE(listed.find("  line 2, entry 11 (no key), Alt-2 -> line 1\n"), std::string::npos)
        << listed;
}

#ifdef PELLIX_MANUAL_VIEWER
// The build's programs differ only in their image, so any of them is an
// engine for the others.
TEST(Programs, AreEnginesForEachOther) {
    // Each built viewer serves as an engine: its image is found once, then each document's image
    // replaces it, and the result must equal that document's viewer byte for byte, its own
    // included.
    struct Program {
        const char* file;
        const char* source;
    } const programs[] = {
        {PELLIX_MANUAL_VIEWER, "images/manual.txt"},
        {PELLIX_FORM_VIEWER, "images/order-form.txt"},
        {PELLIX_TOUR_VIEWER, "examples/tour.txt"},
    };
    for (const Program& engine : programs) {
        const std::string engine_bytes = file_text(engine.file);
        std::size_t offset = 0;
        std::string error;
        ASSERT_TRUE(find_the_image(engine_bytes, offset, error)) << engine.file << ": " << error;
        for (const Program& wanted : programs) {
            SCOPED_TRACE(std::string(wanted.source) + " on " + engine.file);
            const auto image = compile_file(std::string(PELLIX_SOURCE_DIR) + "/" + wanted.source);
            std::string made = engine_bytes;
            // The image is written over the engine's copy at the offset found above.
            replace_image(made, offset, *image);
            // EXPECT_TRUE on ==, not EXPECT_EQ, so a failure does not print two whole programs.
            EXPECT_TRUE(made == file_text(wanted.file));
        }
    }
}
#endif

}  // namespace
}  // namespace pellix
