/*
 * Tests the document layer on text images built by make_image. It covers the line table and menu
 * picks that build_index derives, the letters of the title line, the clamping of the stored
 * length, the style codes and their closers, and the helpers that find link markers and the digits
 * after them. Positions are 1-based byte offsets into the text, and the tests use byte 15 as the
 * link marker and CR as the line end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "tools/image_source.h"

namespace pellix {
namespace {

struct Indexed {
    DocumentImage image;
    std::uint16_t end_position;
    TitleInfo title;
    DocumentIndex index;
};

// Raw text bytes (no markup), indexed as the viewer does at start-up.
std::unique_ptr<Indexed> index_of(const std::string& text) {
    // The steps run in the viewer's order. The end position bounds the title read, and indexing
    // begins at the title's body_start, so a title line never enters the line table or the picks.
    auto d = std::make_unique<Indexed>();
    make_image(text, 0x0A, 0x07, 0x0E, d->image);
    d->end_position = end_position_of(d->image);
    d->title = read_title_line(d->image, d->end_position);
    build_index(d->image, d->title.body_start, d->end_position, d->index);
    return d;
}

// Copies entries 1..count. Entry 0 is never compared.
std::vector<int> table_entries(const Indexed& d, int count) {
    std::vector<int> v;
    for (int k = 1; k <= count; ++k)
        v.push_back(d.index.line_table.entries[k]);
    return v;
}

struct IndexCase {
    const char* name;
    std::string text;
    std::vector<int> entries;  // line table from entry 1
    int last_line;
};

TEST(BuildIndex, LineTableEdgeCases) {
    const IndexCase cases[] = {
        {"no final line end", "A\rB", {1, 3, 4}, 2},
        {"one line", "A\r", {1, 3, 65520}, 1},
        {"empty text", "", {1, 2}, 1},
        {"only a title line", "#T\r", {4, 65520}, 0},
        {"empty title", "#\rX\r", {3, 5, 65520}, 1},
        {"empty first and last lines", "\rA\r\r", {1, 2, 4, 5, 65520}, 3},
        {"upper-case P is text", "P\r", {1, 3, 65520}, 1},
        {"LF is an ordinary byte", "a\nb\r", {1, 5, 65520}, 1},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto d = index_of(c.text);
        EXPECT_EQ(table_entries(*d, static_cast<int>(c.entries.size())), c.entries);
        EXPECT_EQ(d->index.last_line, c.last_line);
        EXPECT_EQ(d->index.pick_count, 0);
    }
}

// A first line that starts with # gives no print permission, a lower-case p gives printer only,
// and a lower-case f gives printer or file. In those cases the body starts after that line's end.
// Any other first byte, or a first line with no line end, leaves body_start at 1.
TEST(BuildIndex, TitleLineLetters) {
    struct Case {
        const char* text;
        int body_start;
        PrintPermission permission;
    } const cases[] = {
        {"#Title\rx\r", 8, PrintPermission::none},
        {"pT\rx\r", 4, PrintPermission::printer_only},
        {"fT\rx\r", 4, PrintPermission::printer_or_file},
        {"F upper case\r", 1, PrintPermission::none},
        {"Plain\r", 1, PrintPermission::none},
        {" #\r", 1, PrintPermission::none},
        // Without its line end the first line is no title line at all.
        {"fNo line end", 1, PrintPermission::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = index_of(c.text);
        EXPECT_EQ(d->title.body_start, c.body_start);
        EXPECT_EQ(d->title.permission, c.permission);
    }
}

TEST(BuildIndex, MenuPicksComeFromTheFirst99LinesOnly) {
    std::string text =
        "#T\x0f"
        "5\r";  // a marker in the title line is no pick
    for (int line = 1; line <= 98; ++line)
        text += "x\r";
    text +=
        "a\x0f"
        "12\r";  // line 99
    text +=
        "b\x0f"
        "13\r";  // line 100
    const auto d = index_of(text);
    ASSERT_EQ(d->index.pick_count, 1);
    EXPECT_EQ(text_at(d->image, d->index.menu_picks.entries[1]), 15);
    EXPECT_EQ(d->index.menu_picks.entries[1], 6 + 98 * 2 + 1);

    std::string late = "";
    for (int line = 1; line <= 99; ++line)
        late += "x\r";
    late +=
        "\x0f"
        "1\r";  // the first marker of the document, on line 100
    EXPECT_EQ(index_of(late)->index.pick_count, 0);
}

TEST(BuildIndex, AtMostNinePicks) {
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text.append("\x0f").append(std::to_string(i)).append("\r");
    const auto d = index_of(text);
    EXPECT_EQ(d->index.pick_count, 9);
    EXPECT_EQ(d->index.menu_picks.entries[9], 1 + 8 * 3);
    EXPECT_TRUE(has_menu_picks(d->index));
}

TEST(BuildIndex, TooManyLineEndsAreCutAtTheTableCapacity) {
    // 9,000 line ends cannot be indexed: the text is cut before the first one
    // that does not fit, and nothing is written past the table.
    const auto d = index_of(std::string(9000, '\r'));
    // The text is cut to 6998 line ends. That gives last_line 6998, entry 6999 holding 6999 as the
    // start past the text, and 65520 in entry 7000.
    EXPECT_EQ(d->index.last_line, 6998);
    EXPECT_EQ(d->end_position, 6998);
    EXPECT_EQ(d->index.line_table.entries[6999], 6999);
    EXPECT_EQ(d->index.line_table.entries[7000], 65520);

    // Exactly as many as fit, and a last line without its line end.
    const auto full = index_of(std::string(6998, '\r') + "ab");
    // 6998 line ends plus ab make 7000 bytes and 6999 lines. With no final line end, entry 7000
    // holds 7000, the end position.
    EXPECT_EQ(full->index.last_line, 6999);
    EXPECT_EQ(full->end_position, 7000);
    EXPECT_EQ(full->index.line_table.entries[7000], 7000);
}

TEST(DocumentImage, BrokenLengthsAreClamped) {
    DocumentImage image{};
    make_image("abc\r", 0, 0, 0, image);
    // end_position_of reads the image's two length bytes and clamps them. Zero stays 0, and 0xFFFF
    // is held to 10000, the last position of the text area.
    EXPECT_EQ(end_position_of(image), 4);
    image.length[0] = 0;
    image.length[1] = 0;
    EXPECT_EQ(end_position_of(image), 0);
    image.length[0] = 0xFF;
    image.length[1] = 0xFF;
    EXPECT_EQ(end_position_of(image), 10000);
    // Reading past the text area gives the fill space, never the colour bytes.
    EXPECT_EQ(text_at(image, 10001), ' ');
    EXPECT_EQ(text_at(image, 0), ' ');
}

TEST(StyleCodes, EachSwitchOnHasItsCloser) {
    struct Case {
        std::uint8_t on;
        std::uint8_t off;
        const char* closer_markup;
    } const cases[] = {{3, 4, "/u"}, {6, 5, "/b"}, {16, 17, "/i"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.on));
        const StyleCode* closer = style_closer(c.on);
        ASSERT_NE(closer, nullptr);
        EXPECT_EQ(closer->byte, c.off);
        EXPECT_FALSE(closer->on);
        EXPECT_EQ(closer->markup, c.closer_markup);
    }
    // A closer, or no style code at all, closes nothing.
    for (const int b : {4, 5, 17, 0, 15, int{'u'}}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(style_closer(static_cast<std::uint8_t>(b)), nullptr);
    }
}

// Exactly these nine byte values have a meaning. Every other value, including all bytes from 18
// upward, is plain text.
TEST(StyleCodes, OnlyControlBytesHaveAMeaning) {
    const std::vector<int> meaningful = {3, 4, 5, 6, 9, 13, 15, 16, 17};
    std::vector<int> found;
    for (int b = 0; b < 256; ++b) {
        if (has_meaning(static_cast<std::uint8_t>(b))) found.push_back(b);
    }
    EXPECT_EQ(found, meaningful);
}

TEST(LinkText, DigitsAndTargetOfAMarker) {
    struct Case {
        const char* name;
        const char* after;  // what follows the marker, which is the first byte
        std::uint16_t last_line;
        const char* digits;
        std::uint16_t target;
    } const cases[] = {
        {"a line that exists", "12 x", 20, "12", 12},
        {"no digits", " 12", 20, "", 0},
        {"line 0", "0", 20, "0", 0},
        {"leading zeros", "007", 20, "007", 7},
        {"above the last line", "21", 20, "21", 0},
        {"too many digits for any number", "123456789012345", 6999, "123456789012345", 0},
        {"a style code ends the digits",
         "1\x06"
         "2",
         20, "1", 1},
        {"digits up to the end of the text", "345", 400, "345", 345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "\x0f";  // (appended: g++ 12 at -O3 misreads "..." + string)
        text += c.after;
        const TextView t{reinterpret_cast<const std::uint8_t*>(text.data()),
                         static_cast<int>(text.size())};
        // link_digits takes the digits after the marker at position 1 up to the first non-digit.
        // link_digits_end gives the position just past them, which is 2 plus their count.
        // link_target gives 0 when there are no digits, when the number is above last_line, or
        // when it is too long for any number.
        EXPECT_EQ(link_digits(t, 1), c.digits);
        EXPECT_EQ(link_digits_end(t, 1), 2 + static_cast<int>(std::strlen(c.digits)));
        EXPECT_EQ(link_target(t, 1, c.last_line), c.target);
    }
}

TEST(LinkText, NextMarkerFromAPosition) {
    // Markers at 2 and 5 (> the link marker): "a>1b>\r".
    const std::string text =
        "a\x0f"
        "1b\x0f\r";
    const TextView t{reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<int>(text.size())};
    struct Case {
        const char* name;
        int from, end, marker;
    } const cases[] = {
        {"the first marker", 1, 6, 2},    {"a marker at the start position", 2, 6, 2},
        {"the one after", 3, 6, 5},       {"a marker at the end position", 3, 5, 5},
        {"none before the end", 3, 4, 0}, {"none after the last", 6, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both from and end are inclusive. A marker at either bound is found, and 0 means none
        // lies between them.
        EXPECT_EQ(next_link_marker(t, c.from, c.end), c.marker);
    }
}

TEST(LinkText, MenuEntryADigitKeyTakesOnAPage) {
    // Lines: "a 2>7", "b 1>8", "c", "d 3>9" (> the link marker).
    const std::string text =
        "a 2\x0f"
        "7\rb 1\x0f"
        "8\rc\rd 3\x0f"
        "9\r";
    const TextView t{reinterpret_cast<const std::uint8_t*>(text.data()),
                     static_cast<int>(text.size())};
    struct Case {
        const char* name;
        int from, end;
        char digit;
        int rows, marker;
    } const cases[] = {
        {"first entry of the page", 1, 20, '2', 2, 4},
        {"second line", 1, 20, '1', 2, 10},
        {"beyond the line below the page", 1, 20, '3', 2, 0},
        {"on the line below the page", 1, 20, '3', 3, 18},
        {"past the end of the text", 1, 16, '3', 3, 0},
        {"above the page", 7, 20, '2', 9, 0},
        {"a digit behind a marker is no entry", 1, 20, '7', 9, 0},
        {"no such entry", 1, 20, '4', 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(menu_entry_on_page(t, c.from, c.end, static_cast<std::uint8_t>(c.digit), c.rows),
                  c.marker);
    }
}

}  // namespace
}  // namespace pellix
