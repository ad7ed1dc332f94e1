/*
 * Checks how the viewer paints a compiled document onto its 80-by-25 text screen. run_document
 * compiles a DocumentSpec and starts the viewer; row(n) then reads a row back as 80 characters,
 * and row_attrs_other_than checks its attributes. The cases show the text in rows 2 to 24, row 1
 * blank or a title, and the status in row 25. They cover tab expansion, hidden link markers, style
 * codes that change the attribute without taking a column, control bytes drawn as glyphs,
 * over-wide lines, scrolling of the text window and the status line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page/page.h"
#include "tests/support/viewer_fixture.h"
#include "tools/image_source.h"

namespace pellix::test {
namespace {

// Two distinct attributes, so a cell painted in the wrong one shows up in row_attrs_other_than.
constexpr Attribute text_colour = 0x6F, highlight = 0x4E;

struct PaintCase {
    const char* name;
    std::string text;
    int row;
    std::string expected;  // the start of the row; the rest must be blank
};

// The first document line lands in row 2, so most cases look there.
TEST(PaintRow, BytesAndWhatTheyShow) {
    const std::string col80(80, 'w');
    const PaintCase cases[] = {
        {"tab is 8 columns", "a\tb\n", 2, "a        b"},
        {"tab anywhere", "abc\t\tZ\n", 2, "abc                Z"},
        {"marker and digits hidden", "1{link 35}.\n", 2, "1."},
        {"marker then style then digits shown", "1{link 5}{b}23\n", 2, "123"},
        {"style codes take no column", "a{u}b{/u}c{i}d{/i}e{b}f{/b}g\n", 2, "abcdefg"},
        {"LF and other controls are glyphs", "a{byte 10}{byte 7}{byte 0}b\n", 2,
         std::string("a\n\a\0b", 5)},
        {"80-column line whole", col80 + "\nnext\n", 2, col80},
        {"next row starts with the next line", col80 + "\nnext\n", 3, "next"},
        {"empty line", "\nsecond\n", 2, ""},
        {"last byte without line end is shown", "one\ntwo", 3, "two"},
    };
    for (const PaintCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_document(DocumentSpec{c.text, 0x0A, text_colour, highlight});
        std::string expected = c.expected;
        // Padding with blanks to 80 makes each case check that the rest of the row is blank.
        expected.resize(80, ' ');
        EXPECT_EQ(run->row(c.row), expected);
    }
}

// "ab{b}cd" keeps columns 1 and 2 of row 2 in the text attribute and turns on the highlight at
// column 3; "ef{/b}" in row 3 turns it off at column 3. The checks pass only when no cell in a
// column range has an attribute other than the one given.
TEST(PaintRow, StyleCodesSwitchTheAttributeAcrossLines) {
    const auto run =
        run_document(DocumentSpec{"ab{b}cd\nef{/b}gh\nij{u}\nkl\n", 0x0A, text_colour, highlight});
    EXPECT_EQ(run->row_attrs_other_than(2, text_colour, 1, 2), "");
    EXPECT_EQ(run->row_attrs_other_than(2, highlight, 3, 80), "");
    EXPECT_EQ(run->row_attrs_other_than(3, highlight, 1, 2), "");
    EXPECT_EQ(run->row_attrs_other_than(3, text_colour, 3, 80), "");
    // An "on" code left open runs on to the end, blank rows after the text included.
    EXPECT_EQ(run->row_attrs_other_than(4, text_colour, 1, 2), "");
    EXPECT_EQ(run->row_attrs_other_than(4, highlight, 3, 80), "");
    for (int row = 5; row <= 24; ++row)
        EXPECT_EQ(run->row_attrs_other_than(row, highlight), "") << row;
    // ...but every page paint starts again in the text attribute.
    show_page(run->console, run->viewer.page, 1);
    EXPECT_EQ(run->attr_at(1, 2), text_colour);
}

TEST(PaintRow, ShortDocumentLeavesBlankRowsAndEnds) {
    // Five lines fill rows 2 to 6; rows 7 to 24 must be blank in the text attribute.
    const auto run = run_document(DocumentSpec{numbered_lines(5), 0x0A, text_colour, highlight});
    for (int row = 7; row <= 24; ++row) {
        EXPECT_EQ(run->row(row), std::string(80, ' '));
        EXPECT_EQ(run->row_attrs_other_than(row, text_colour), "");
    }
    // bottom_line counts a full page of 23 text rows even when the document is shorter, and the
    // status shows that number.
    EXPECT_EQ(run->view().bottom_line, 23);
    EXPECT_EQ(run->row(25).substr(0, 7), " End   ");
    EXPECT_EQ(run->row(25).substr(75, 5), "  23 ");
}

TEST(PaintRow, LongDocumentShowsMore) {
    const auto run = run_document(DocumentSpec{numbered_lines(24)});
    EXPECT_EQ(run->row(24).substr(0, 8), "Line 23 ");
    EXPECT_EQ(run->row(25).substr(0, 7), " More..");
    EXPECT_EQ(run->row(25).substr(75, 5), "  23 ");
}

TEST(PaintRow, LinesWiderThan80StayInTheirRow) {
    // Images made by other tools may break the width limit; nothing may spill.
    auto run = std::make_unique<ViewerRun>();
    std::vector<SourceDiagnostic> ignored;
    // The over-wide lines make compile_text report diagnostics, yet the image is still filled and
    // shown.
    compile_text(std::string(79, 'a') + "\tXYZ\n" + std::string(90, 'b') + "\nlast\n", 0x0A, 0x07,
                 0x0E, run->image, ignored);
    EXPECT_FALSE(ignored.empty());
    run->start();
    // The tab after 79 columns would pass column 80, so the row ends with a blank instead of
    // spilling.
    EXPECT_EQ(run->row(2), std::string(79, 'a') + " ");
    EXPECT_EQ(run->row(1), std::string(80, ' '));
    // The painter steps over one byte as if it ended the line and goes on;
    // each row still counts as a line, so the page ends after three rows.
    EXPECT_EQ(run->row(3).substr(0, 3), "YZ ");
    EXPECT_EQ(run->row(4), std::string(80, 'b'));
    EXPECT_EQ(run->row(5), std::string(80, ' '));
}

TEST(ScrollTextWindow, MovesRows2To24Only) {
    const auto run = run_document(DocumentSpec{"#Title\n" + numbered_lines(40)});
    const std::string title = run->row(1), status = run->row(25);
    // Scrolling up moves rows 3 to 24 to rows 2 to 23 and blanks row 24; rows 1 and 25 stay as
    // they were.
    scroll_text_window(run->console, ScrollDirection::up);
    EXPECT_EQ(run->row(2).substr(0, 7), "Line 2 ");
    EXPECT_EQ(run->row(23).substr(0, 8), "Line 23 ");
    EXPECT_EQ(run->row(24), std::string(80, ' '));
    EXPECT_EQ(run->row(1), title);
    EXPECT_EQ(run->row(25), status);
    scroll_text_window(run->console, ScrollDirection::down);
    scroll_text_window(run->console, ScrollDirection::down);
    EXPECT_EQ(run->row(2), std::string(80, ' '));
    EXPECT_EQ(run->row(4).substr(0, 7), "Line 2 ");
    EXPECT_EQ(run->row(24).substr(0, 8), "Line 22 ");
    EXPECT_EQ(run->row(1), title);
    EXPECT_EQ(run->row(25), status);
    // After scrolling, the window is back to the whole screen, rows 1 to 25.
    EXPECT_EQ(run->console.window.top, 1);
    EXPECT_EQ(run->console.window.bottom, 25);
}

TEST(PaintStatus, KeepsTheStyleState) {
    // "{b}open" leaves the highlight on; painting the status must use its own attribute and give
    // console_attr back unchanged.
    const auto run = run_document(DocumentSpec{"{b}open\n", 0x0A, text_colour, highlight});
    EXPECT_EQ(run->console.console_attr, highlight);
    EXPECT_FALSE(paint_status(run->console, run->viewer.page));
    EXPECT_EQ(run->console.console_attr, highlight);
    EXPECT_EQ(run->row_attrs_other_than(25, 0x0A), "");
}

TEST(PaintStatus, EndAtOrPastTheLastLine) {
    const auto run = run_document(DocumentSpec{numbered_lines(30)});
    struct Case {
        std::uint16_t bottom;
        const char* text;
        const char* number;
    } const cases[] = {{29, " More..", "  29 "},
                       {30, " End   ", "  30 "},
                       {52, " End   ", "  52 "},
                       {1234, " End   ", "1234 "}};
    for (const Case& c : cases) {
        run->viewer.page.view.bottom_line = c.bottom;
        EXPECT_FALSE(paint_status(run->console, run->viewer.page));
        EXPECT_EQ(run->row(25).substr(0, 7), c.text);
        EXPECT_EQ(run->row(25).substr(75, 5), c.number);
    }
}

}  // namespace
}  // namespace pellix::test
