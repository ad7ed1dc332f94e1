/*
 * Compiles source texts into document images and checks the results. The two delivered images are
 * checked against fixed figures: length, counts of line ends, tabs and high bytes, widest line,
 * colours and index. Programs must carry their image exactly once. compile_text and compile_source
 * must reject bad input with the expected line, column and message. compile_file reads under
 * PELLIX_SOURCE_DIR/images and turns each diagnostic into a test failure; expect_figures scans the
 * text and builds an index from the title's body start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "tools/image_source.h"

namespace pellix {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string, which
// compile_file reports.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Returns the image even when compiling fails, so the caller's checks still run and report their
// own mismatches.
std::unique_ptr<DocumentImage> compile_file(const std::string& name) {
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    const std::string source = read_file(std::string(PELLIX_SOURCE_DIR) + "/images/" + name);
    EXPECT_FALSE(source.empty()) << name;
    EXPECT_TRUE(compile_source(source, *image, diagnostics)) << name;
    for (const auto& d : diagnostics)
        ADD_FAILURE() << name << ":" << d.line << ": " << d.message;
    return image;
}

struct Figures {
    // Expected values for one image: its length, counts of CR, tab and high bytes, the first text
    // byte, the widest line in columns, and the index's last line.
    int length, cr, tab, high, first, widest, last_line;
    std::uint8_t status, text, highlight;
    bool ends_with_two_line_ends;
};

// Measures the longest line in positions 1..end, adding 8 columns for each tab rather than moving
// to a tab stop; two tabs and "find" count 20. The final max covers a last line with no CR.
int widest_line(const DocumentImage& image, int end) {
    int widest = 0, width = 0;
    for (int p = 1; p <= end; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (b == byte_cr) {
            widest = std::max(widest, width);
            width = 0;
        } else {
            width += b == byte_tab ? 8 : 1;
        }
    }
    return std::max(widest, width);
}

void expect_figures(const DocumentImage& image, const Figures& f) {
    const int length = image_length(image);
    EXPECT_EQ(length, f.length);
    EXPECT_EQ(std::memcmp(image.marker, marker_bytes, 6), 0);
    int cr = 0, tab = 0, high = 0, other_controls = 0;
    // Text positions start at 1. Position length - 1 is the last text byte and must be a CR, while
    // position length begins the blank fill.
    for (int p = 1; p < length; ++p) {
        const std::uint8_t b = text_at(image, p);
        cr += b == byte_cr;
        tab += b == byte_tab;
        high += b >= 128;
        other_controls += b < 32 && b != byte_cr && b != byte_tab;
        // High bytes are only line and block characters.
        if (b >= 128) {
            EXPECT_TRUE(b >= 0xB0 && b <= 0xDF) << "position " << p;
        }
    }
    EXPECT_EQ(cr, f.cr);
    EXPECT_EQ(tab, f.tab);
    EXPECT_EQ(high, f.high);
    EXPECT_EQ(other_controls, 0);
    EXPECT_EQ(text_at(image, 1), f.first);
    EXPECT_EQ(text_at(image, length - 1), byte_cr);
    EXPECT_EQ(text_at(image, length - 2) == byte_cr, f.ends_with_two_line_ends);
    // Every position from length up to text_capacity must be fill; ASSERT stops at the first miss
    // instead of reporting each position.
    for (int p = length; p <= text_capacity; ++p)
        ASSERT_EQ(text_at(image, p), ' ') << p;
    EXPECT_EQ(widest_line(image, length - 1), f.widest);
    EXPECT_EQ(image.status_colour, f.status);
    EXPECT_EQ(image.text_colour, f.text);
    EXPECT_EQ(image.highlight_colour, f.highlight);

    auto index = std::make_unique<DocumentIndex>();
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    // A body start of 1 shows that neither delivered image has a title line.
    EXPECT_EQ(title.body_start, 1);
    build_index(image, title.body_start, end, *index);
    // In both images last_line equals the CR count, since each line, the last included, is closed
    // by a CR.
    EXPECT_EQ(index->last_line, f.last_line);
    EXPECT_EQ(index->line_table.entries[1], 1);
    EXPECT_EQ(index->line_table.entries[f.last_line + 1], f.length);
    EXPECT_EQ(index->line_table.entries[f.last_line + 2], 65520);
    EXPECT_EQ(index->pick_count, 0);
}

TEST(DeliveredImages, ManualHasItsFigures) {
    const auto image = compile_file("manual.txt");
    expect_figures(*image, Figures{6627, 246, 91, 120, 13, 79, 246, 0x0A, 0x6F, 0x6F, true});
}

TEST(DeliveredImages, OrderFormHasItsFigures) {
    const auto image = compile_file("order-form.txt");
    expect_figures(*image, Figures{8107, 233, 104, 50, ' ', 78, 233, 0x0A, 0x5F, 0x5C, false});
}

#ifdef PELLIX_MANUAL_VIEWER
// The program carries its image once, whole, where a tool can find it.
void expect_image_in_program(const char* program, const std::string& source) {
    const std::string bytes = read_file(program);
    ASSERT_FALSE(bytes.empty()) << program;
    const auto image = compile_file(source);
    const std::string_view wanted(reinterpret_cast<const char*>(image.get()),
                                  sizeof(DocumentImage));
    // Finds the image by its first 8 bytes and counts every occurrence; pos + 1 lets overlapping
    // hits count. Exactly one hit is required, and the sizeof(DocumentImage) bytes found there
    // must equal the freshly compiled image.
    const std::string_view header = wanted.substr(0, 8);
    std::size_t hits = 0, at = 0;
    for (std::size_t pos = bytes.find(header); pos != std::string::npos;
         pos = bytes.find(header, pos + 1)) {
        ++hits;
        at = pos;
    }
    ASSERT_EQ(hits, 1u) << program;
    EXPECT_EQ(std::string_view(bytes).substr(at, wanted.size()), wanted);
}

TEST(DeliveredImages, ProgramsCarryTheirImageOnce) {
    expect_image_in_program(PELLIX_MANUAL_VIEWER, "manual.txt");
    expect_image_in_program(PELLIX_FORM_VIEWER, "order-form.txt");
}
#endif

TEST(ImageSource, RefusesWhatBreaksTheImage) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* message_part;
    } const cases[] = {
        {"too long", std::string(10001, 'x'), 1, "at most 10000"},
        {"too many line ends", std::string(6999, '\n'), 6999, "line ends"},
        {"wide line", "ok\n" + std::string(81, 'x') + "\n", 2, "81 columns"},
        {"wide by tabs", "\t\t\t\t\t\t\t\t\t\tx\n", 1, "81 columns"},
        {"no code page 437 byte", "ok\nsnow \xe2\x98\x83\n", 2, "no code page 437 byte"},
        {"glyph that is a control byte", "\xe2\x99\xa5\n", 1, "control byte 3"},
        {"title without line end", "#Title", 1, "title line"},
        {"unknown markup", "{blink}\n", 1, "unknown markup"},
        {"bad link", "{link x}\n", 1, "link"},
        {"unterminated markup", "{b\n", 1, "unterminated"},
        {"bad byte", "{byte 256}\n", 1, "0..255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        EXPECT_FALSE(compile_text(c.text, 0, 0, 0, *image, diagnostics));
        ASSERT_FALSE(diagnostics.empty());
        EXPECT_EQ(diagnostics[0].line, c.line);
        EXPECT_NE(diagnostics[0].message.find(c.message_part), std::string::npos)
            << diagnostics[0].message;
    }
}

TEST(ImageSource, MarkupAndCharacters) {
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    // One source exercises each markup. '{{' gives a literal brace, each style tag becomes a
    // single control byte, and {link 42} becomes one byte followed by its digits. {byte 0x0A}
    // inserts that byte, each of the two UTF-8 characters becomes one code page 437 byte, CR LF
    // becomes a lone CR, and the final "w" is kept without a line end.
    ASSERT_TRUE(
        compile_text("a{{b{u}{/u}{b}{/b}{i}{/i}{link 42}{byte 0x0A}\xe2\x95\x90\xc2\xa0\tz\r\nw", 0,
                     0, 0, *image, diagnostics));
    const std::string expected =
        "a{b\x03\x04\x06\x05\x10\x11\x0f"
        "42\n\xcd\xff\tz\rw";
    EXPECT_EQ(image_length(*image), expected.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image->text_area), expected.size()),
              expected);
}

TEST(ImageSource, HeaderGivesTheColours) {
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    // Header lines of the form "name: value" before "---" set the three colours. A ';' line is
    // skipped, and values may be decimal or hex. "x\n" gives length 3: x, CR and one more.
    ASSERT_TRUE(compile_source("; colours\nhighlight: 12\nstatus: 0x0A\ntext: 0x5f\n---\nx\n",
                               *image, diagnostics));
    EXPECT_EQ(image->status_colour, 0x0A);
    EXPECT_EQ(image->text_colour, 0x5F);
    EXPECT_EQ(image->highlight_colour, 12);
    EXPECT_EQ(image_length(*image), 3);

    // Each broken header lacks a colour, exceeds 255, has no "---" line, or uses an unknown key.
    const char* broken[] = {"status: 0x0A\ntext: 1\n---\nx\n",
                            "status: 256\ntext: 1\nhighlight: 2\n---\n",
                            "status: 1\ntext: 1\nhighlight: 2\n", "colour: 1\n---\n"};
    for (const char* source : broken) {
        SCOPED_TRACE(source);
        diagnostics.clear();
        EXPECT_FALSE(compile_source(source, *image, diagnostics));
        EXPECT_FALSE(diagnostics.empty());
    }
}

// The header's colours by name: foreground, "on", background, each one of
// the sixteen PC colours; the byte is background * 16 + foreground.
TEST(ImageSource, HeaderColoursByName) {
    struct Case {
        const char* value;
        std::uint8_t attribute;
    } const cases[] = {
        {"white on blue", 0x1F},
        {"Yellow ON Blue", 0x1E},
        {"light green", 0x0A},  // on black
        {"bright green on black", 0x0A},
        {"light grey on red", 0x47},
        {"light gray on brown", 0x67},
        {"dark grey on light blue", 0x98},
        {"bright black on cyan", 0x38},
        {"black on white", 0xF0},
        {"bright white on bright magenta", 0xDF},
        {"black on black", 0x00},
        {"  LIGHT\tcyan   on  dark   GRAY", 0x8B},
        {"0x1F", 0x1F},
        {"200", 200},
    };
    // One value feeds both status and highlight. Names ignore case and extra blanks or tabs, the
    // light/bright and grey/gray spellings are both accepted, a missing "on" means a black
    // background, and plain numbers pass through unchanged. For example, light grey on red is 4 *
    // 16 + 7 = 0x47.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        const std::string source =
            std::string("status: ") + c.value + "\ntext: 1\nhighlight: " + c.value + "\n---\nx\n";
        EXPECT_TRUE(compile_source(source, *image, diagnostics));
        EXPECT_TRUE(diagnostics.empty()) << format_diagnostics("s", diagnostics);
        EXPECT_EQ(image->status_colour, c.attribute);
        EXPECT_EQ(image->highlight_colour, c.attribute);
    }
}

TEST(ImageSource, UnknownColourNamesAreErrorsThatListTheNames) {
    struct Case {
        const char* line;
        int column;
        const char* message_part;
    } const cases[] = {
        {"text: purple on blue", 7, "unknown colour 'purple'"},
        {"text: white on purple", 16, "unknown colour 'purple'"},
        {"text: white blue", 7, "unknown colour 'white blue'"},
        {"text:  light", 8, "unknown colour 'light'"},
        {"text: white on", 13, "a colour after 'on'"},
        {"text: on blue", 7, "a colour before 'on'"},
        {"text: white on blue on red", 21, "one 'on' only"},
        {"text: white\x1b]0;x\x07 on blue", 7, "unknown colour 'white\\x1B]0;x\\x07'"},
        {"text: 300", 7, "'text' must be 0..255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        EXPECT_FALSE(compile_source(
            std::string("status: 1\n") + c.line + "\nhighlight: 2\n---\nx\n", *image, diagnostics));
        ASSERT_EQ(diagnostics.size(), 1u) << format_diagnostics("s", diagnostics);
        EXPECT_EQ(diagnostics[0].line, 2);
        EXPECT_EQ(diagnostics[0].column, c.column);
        const std::string& m = diagnostics[0].message;
        EXPECT_NE(m.find(c.message_part), std::string::npos) << m;
        // Every error about a colour says what may be written.
        EXPECT_NE(m.find("black, blue, green, cyan, red, magenta, brown, light grey, dark grey, "
                         "light blue, light green, light cyan, light red, light magenta, yellow, "
                         "white"),
                  std::string::npos)
            << m;
        // Control bytes from the source appear escaped as text, so the raw bytes must not reach
        // the message.
        EXPECT_EQ(m.find_first_of("\x07\x1b"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace pellix
