/*
 * Runs documents through the viewer with F1 pressed and checks the help panel cell by cell: its
 * box, its shadow, its fixed texts, the lines that depend on the document's picks and print
 * setting, and how a key closes it. run_document stops when its keys run out, so a run whose keys
 * end on F1 leaves the panel on screen. The colour and monochrome setups differ only in the panel
 * and title attributes that each case supplies.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/viewer_fixture.h"

namespace pellix::test {
namespace {

// The help panel stays on screen while the viewer waits for the key that
// closes it; a run whose keys end there shows it.
struct HelpCase {
    const char* name;
    std::string text;
    // panel and title are the attributes expected for the panel body and for its highlighted texts
    // under this setup.
    HeadlessSetup setup;
    Attribute panel, title;
};

TEST(HelpPanel, CellsOfEveryElement) {
    const HelpCase cases[] = {
        {"colour", numbered_lines(40), {3, 0x07}, 0x1F, 0x1E},
        {"monochrome", numbered_lines(40), {1, 0x07}, 0x0F, 0x0E},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_document(DocumentSpec{c.text}, "<F1>", c.setup);
        // Panel, columns 15..64 of rows 3..22; the page around it stays.
        EXPECT_EQ(run->row(3).substr(14, 50), std::string(50, ' '));
        EXPECT_EQ(run->row_attrs_other_than(3, c.panel, 15, 64), "");
        EXPECT_EQ(run->row_attrs_other_than(21, c.panel, 15, 64), "");
        // The panel starts at column 15, so row 3 still shows the page's second line in columns
        // 1..6.
        EXPECT_EQ(run->row(3).substr(0, 6), "Line 2");
        EXPECT_EQ(run->row(10).substr(64, 4), std::string(4, ' '));
        // Shadow: column 14 from row 4, row 23 from column 14 to 63.
        EXPECT_EQ(cell_at(run->console, 14, 3),
                  cell_at(run->console, 13, 3));  // the page, not shaded
        // Shadow cells are byte 178 in attribute 0x70, the same byte as the '\xb2' checked along
        // row 23.
        for (int row = 4; row <= 22; ++row)
            EXPECT_EQ(cell_at(run->console, 14, row), (Cell{178, 0x70})) << row;
        EXPECT_EQ(run->row(23).substr(13, 50), std::string(50, '\xb2'));
        EXPECT_EQ(run->row_attrs_other_than(23, 0x70, 14, 63), "");
        // Columns 64 and 65 of row 23 are not shaded, so the shadow row ends at column 63.
        EXPECT_EQ(run->row(23).substr(63, 2), "  ");
        // Texts.
        EXPECT_EQ(run->row(4).substr(35, 8), "- Help -");
        EXPECT_EQ(run->row(5).substr(18, 41), "This program was created with Pellix v4.4");
        // The exact wording of row 6 is not pinned; the test only requires 36 cells at columns
        // 22..57 holding something visible, with columns 58..64 blank.
        EXPECT_EQ(run->row(6).substr(21, 36).size(), 36u);
        EXPECT_NE(run->row(6).substr(21, 36).find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(run->row(6).substr(57, 7), std::string(7, ' '));
        EXPECT_EQ(run->attr_at(22, 6), c.title);
        EXPECT_EQ(run->attr_at(36, 4), c.title);
        EXPECT_EQ(run->row(10).substr(19, 39), "<F>ind  : find text within the document");
        EXPECT_EQ(run->row(12).substr(19, 36), "<R>epeat: repeat last find operation");
        EXPECT_EQ(run->row(19).substr(18, 43), "Colors: run program with parameter of 0..18");
        EXPECT_EQ(run->row(20).substr(30, 20), "for different colors");
        EXPECT_EQ(run->row(22).substr(25, 30), "- Press any key to exit help -");
        EXPECT_EQ(run->attr_at(26, 22), c.title);
        EXPECT_EQ(run->attr_at(20, 10), c.panel);
    }
}

TEST(HelpPanel, LinesFollowThePicksAndThePrintPermission) {
    struct Case {
        const char* name;
        std::string text;
        // Rows 8, 14, 16 and 17 depend on the document: the picks case gets the "OR file" print
        // line and the Alt-key lines, while the other two cases get the plain print line and the
        // Home and End lines.
        std::string row8, row14, row16, row17;
    } const cases[] = {
        {"no picks, no title", numbered_lines(40), "<P>rint : to send text to printer",
         "Home    : go to start of document", "End     : go to end of document", ""},
        {"picks, printer or file", "fTitle\n1{link 3} menu\n" + numbered_lines(40),
         "<P>rint : to send text to printer OR file", "Alt-0   : move to main menu",
         "Alt-1 .. Alt-9 : move directly to main", "                 menu picks"},
        {"printer only", "pTitle\n" + numbered_lines(40), "<P>rint : to send text to printer",
         "Home    : go to start of document", "End     : go to end of document", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_document(DocumentSpec{c.text}, "<F1>");
        // Panel text starts at column 20 (offset 19). Trailing blanks are cut; on an all-blank row
        // find_last_not_of returns npos, and npos + 1 wraps to 0, giving an empty string.
        auto panel_text = [&](int row) {
            std::string s = run->row(row).substr(19, 45);
            return s.substr(0, s.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(panel_text(8), c.row8);
        EXPECT_EQ(panel_text(14), c.row14);
        EXPECT_EQ(panel_text(16), c.row16);
        EXPECT_EQ(panel_text(17), c.row17);
        // The rest of row 8 must be blank up to column 64, whatever the length of the print line.
        EXPECT_EQ(run->row(8).substr(19 + c.row8.size(), 64 - 19 - c.row8.size()),
                  std::string(64 - 19 - c.row8.size(), ' '));
    }
}

TEST(HelpPanel, AnyKeyClosesItAndThePageComesBack) {
    struct Case {
        const char* name;
        const char* keys;
        int bottom_line;
    } const cases[] = {
        {"plain key", "<PgDn> <F1> x", 45},
        {"extended key does not move the page", "<PgDn> <F1> <PgDn>", 45},
        {"typed-ahead keys are swallowed", "<F1> <PgDn> <PgDn> <End> a", 23},
        {"keys typed after it closed act", "<F1> <Pause> x <Pause> <PgDn>", 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_document(DocumentSpec{numbered_lines(100)}, c.keys);
        // All queued keys were read, so the swallowed keys were consumed rather than left in the
        // queue.
        EXPECT_EQ(headless_keys_left(), 0u);
        EXPECT_EQ(run->view().bottom_line, c.bottom_line);
        std::string top = "Line " + std::to_string(c.bottom_line - 22);
        top.resize(80, ' ');
        EXPECT_EQ(run->row(2), top);
        EXPECT_EQ(run->row(10).find("Help"), std::string::npos);
        EXPECT_EQ(run->row(23).find('\xb2'), std::string::npos);
    }
}

TEST(HelpPanel, BlankRowsPastTheEndComeBack) {
    const auto run = run_document(DocumentSpec{"1{link 95}\n" + numbered_lines(99)}, "1 <F1> q");
    EXPECT_EQ(run->view().bottom_line, 117);
    EXPECT_EQ(run->row(2).substr(0, 8), "Line 94 ");
    EXPECT_EQ(run->row(7).substr(0, 8), "Line 99 ");
    for (int row = 8; row <= 24; ++row) {
        EXPECT_EQ(run->row(row), std::string(80, ' ')) << row;
        EXPECT_EQ(run->row_attrs_other_than(row, 0x6F), "") << row;
    }
}

}  // namespace
}  // namespace pellix::test
