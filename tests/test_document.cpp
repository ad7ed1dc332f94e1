#include <gtest/gtest.h>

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
    auto d = std::make_unique<Indexed>();
    make_image(text, 0x0A, 0x07, 0x0E, d->image);
    d->end_position = end_position_of(d->image);
    d->title = read_title_line(d->image, d->end_position);
    build_index(d->image, d->title.body_start, d->end_position, d->index);
    return d;
}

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
        text += "\x0f" + std::to_string(i) + "\r";
    const auto d = index_of(text);
    EXPECT_EQ(d->index.pick_count, 9);
    EXPECT_EQ(d->index.menu_picks.entries[9], 1 + 8 * 3);
    EXPECT_TRUE(has_menu_picks(d->index));
}

TEST(BuildIndex, TooManyLineEndsAreCutAtTheTableCapacity) {
    // 9,000 line ends cannot be indexed: the text is cut before the first one
    // that does not fit, and nothing is written past the table.
    const auto d = index_of(std::string(9000, '\r'));
    EXPECT_EQ(d->index.last_line, 6998);
    EXPECT_EQ(d->end_position, 6998);
    EXPECT_EQ(d->index.line_table.entries[6999], 6999);
    EXPECT_EQ(d->index.line_table.entries[7000], 65520);

    // Exactly as many as fit, and a last line without its line end.
    const auto full = index_of(std::string(6998, '\r') + "ab");
    EXPECT_EQ(full->index.last_line, 6999);
    EXPECT_EQ(full->end_position, 7000);
    EXPECT_EQ(full->index.line_table.entries[7000], 7000);
}

TEST(DocumentImage, BrokenLengthsAreClamped) {
    DocumentImage image{};
    make_image("abc\r", 0, 0, 0, image);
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

}  // namespace
}  // namespace pellix
