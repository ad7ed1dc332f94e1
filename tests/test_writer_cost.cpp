// The screen writer's choice between scrolling the terminal and rewriting
// the rows in place: a scroll hint may only ever save bytes, so an update
// sent with the hint is never longer than the same update sent without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"

namespace pellix::test {
namespace {

struct Screen {
    Cell cells[screen_cells];
};

// Rows 2-24 show document lines first.. on blue, each line's number twice
// ("Line 07 07"), so that a line move changes two short runs per row.
void document_rows(Screen& s, int first) {
    for (int row = 1; row <= screen_rows; ++row) {
        const Attribute attr = row == 1 || row == screen_rows ? 0x70 : 0x1F;
        for (int col = 0; col < screen_columns; ++col)
            s.cells[(row - 1) * screen_columns + col] = Cell{' ', attr};
        if (row == 1 || row == screen_rows) continue;
        char text[32];
        const int line = first + row - 2;
        std::snprintf(text, sizeof text, "Line %02d %02d", line % 100, line % 100);
        for (int k = 0; text[k] != '\0'; ++k)
            s.cells[(row - 1) * screen_columns + k].ch = static_cast<std::uint8_t>(text[k]);
    }
}

// The bytes of the update from lines `from` to lines `to`, with or without
// the hint, on a terminal that already shows the first screen.
std::string update(const TerminalDescription& d, const ScreenSetup& setup, int from, int to,
                   ScrollHint hint) {
    auto before = std::make_unique<Screen>();
    auto after = std::make_unique<Screen>();
    document_rows(*before, from);
    document_rows(*after, to);
    auto state = std::make_unique<WriterState>();
    auto out = std::make_unique<WriterOutput>();
    Frame frame;
    frame.cells = before->cells;
    EXPECT_TRUE(compose_update(d, setup, frame, *state, *out));
    out->length = 0;
    frame.cells = after->cells;
    frame.scroll = hint;
    EXPECT_TRUE(compose_update(d, setup, frame, *state, *out));
    return std::string(out->bytes, out->length);
}

TEST(WriterCost, AHintNeverCostsBytes) {
    TerminalDescription d;
    ASSERT_EQ(load_description("xterm-256color", d), DescriptionStatus::ok);
    struct Case {
        const char* name;
        std::uint16_t columns;  // the terminal's width
        int lines_moved;
        bool scrolls;  // the cheaper way is the terminal's scroll
    };
    const Case cases[] = {
        // One line: scrolling and writing the one new row is cheapest.
        {"one line, 80 columns", 80, 1, true},
        {"one line, 100 columns", 100, 1, true},
        // Ten lines on 80 columns: the new rows' blue tails are erased.
        {"ten lines, 80 columns", 80, 10, true},
        // Wider than the screen, a blue tail cannot be erased (the erase
        // would paint past column 80): ten new rows written in full cost
        // more than two short runs in each row.
        {"ten lines, 100 columns", 100, 10, false},
    };
    for (const Case& c : cases) {
        const ScreenSetup setup{3, false, true, 1, 25, c.columns};
        const ScrollHint hint{2, 24, static_cast<std::int8_t>(c.lines_moved)};
        const std::string hinted = update(d, setup, 1, 1 + c.lines_moved, hint);
        const std::string plain = update(d, setup, 1, 1 + c.lines_moved, ScrollHint{});
        EXPECT_LE(hinted.size(), plain.size()) << c.name;
        const bool scrolled = hinted.find("\033[2;24r") != std::string::npos;
        EXPECT_EQ(scrolled, c.scrolls) << c.name;
        if (c.scrolls) {
            EXPECT_LT(hinted.size(), plain.size()) << c.name;
        }
    }
}

}  // namespace
}  // namespace pellix::test
