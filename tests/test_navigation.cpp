#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "console/keys.h"
#include "tests/support/viewer_fixture.h"
#include "viewer/key_loop.h"
#include "viewer/navigation.h"

namespace pellix::test {
namespace {

// The line number shown on a row of a numbered_lines document, 0 for blank.
int line_on_row(const ViewerRun& run, int row) {
    const std::string text = run.row(row);
    if (text.rfind("Line ", 0) != 0) return 0;
    return std::stoi(text.substr(5));
}

// A second row for a code would never be reached: the first one wins.
TEST(KeyLoop, NoKeyIsBoundTwice) {
    for (const std::span<const KeyBinding> table : {extended_key_table(), plain_key_table()}) {
        std::set<int> seen;
        for (const KeyBinding& b : table)
            EXPECT_TRUE(seen.insert(b.code).second) << "code " << int{b.code};
    }
}

struct PageCase {
    int lines;  // a document of numbered lines
    const char* keys;
    int top;  // line on row 2 afterwards
    int bottom_line;
    const char* status;  // columns 1..7 of row 25
};

TEST(Navigation, PageArithmetic) {
    const PageCase cases[] = {
        // A document that fits on one page.
        {23, "<Down> <PgDn> <End> <Space>", 1, 23, " End   "},
        {23, "<PgUp> <Home> <Up>", 1, 23, " End   "},
        // One line more than a page.
        {24, "<Down>", 2, 24, " End   "},
        {24, "<Down> <Up>", 1, 23, " More.."},
        {24, "<PgDn>", 2, 24, " End   "},
        {24, "<End>", 2, 24, " End   "},
        {24, "<Down> <Down>", 2, 24, " End   "},
        // A hundred lines.
        {100, "<PgDn>", 23, 45, " More.."},
        {100, "<PgDn> <PgDn> <PgDn>", 67, 89, " More.."},
        {100, "<PgDn> <PgDn> <PgDn> <PgDn>", 78, 100, " End   "},
        {100, "<PgDn> <PgDn> <PgDn> <PgDn> <PgDn>", 78, 100, " End   "},
        {100, "<End> <PgUp>", 56, 78, " More.."},
        {100, "<End> <PgUp> <PgUp> <PgUp>", 12, 34, " More.."},
        {100, "<End> <PgUp> <PgUp> <PgUp> <PgUp>", 1, 23, " More.."},
        {100, "<End> <Home>", 1, 23, " More.."},
        {100, "<End> <Ctrl-PgUp>", 1, 23, " More.."},
        {100, "<Ctrl-PgDn>", 78, 100, " End   "},
        {100, "<Up>", 1, 23, " More.."},
        {100, "<Down> <Down> <Up>", 2, 24, " More.."},
        {100, "<Space> <Space> <Space>", 4, 26, " More.."},
        // B = 46 gives top 2; B = 45 gives top 1.
        {100, "<PgDn> <Down> <PgUp>", 2, 24, " More.."},
        {100, "<PgDn> <PgUp>", 1, 23, " More.."},
        // Extended keys that stand beside those commands' own keys.
        {100, "<Alt-F9> <Alt-D>", 3, 25, " More.."},
        {100, "<Alt-F10>", 23, 45, " More.."},
        {100, "<Alt-F8> <Alt-F2>", 56, 78, " More.."},
        {100, "<Shift-F3> <Ctrl-F10>", 1, 23, " More.."},
        {100, "<Down> <Alt-F1>", 1, 23, " More.."},
        // Keys without an entry in the tables.
        {100, "<Ins> <Del> <Left> <Right> 0 <Enter> <Tab>", 1, 23, " More.."},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, keys " + c.keys);
        const auto run = run_document(DocumentSpec{numbered_lines(c.lines)}, c.keys);
        EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
        EXPECT_EQ(line_on_row(*run, 2), c.top);
        EXPECT_EQ(run->view().bottom_line, c.bottom_line);
        EXPECT_EQ(run->row(25).substr(0, 7), c.status);
        char number[8];
        std::snprintf(number, sizeof number, "%4d", c.bottom_line);
        EXPECT_EQ(run->row(25).substr(75, 4), number);
        // Every row shows the line the page arithmetic puts there.
        for (int row = 2; row <= 24; ++row) {
            const int line = c.top + row - 2;
            EXPECT_EQ(line_on_row(*run, row), line <= c.lines ? line : 0) << "row " << row;
        }
    }
}

TEST(Navigation, LinkNearTheEndLeavesBlankRows) {
    const auto run = run_document(DocumentSpec{document_with_link_to("95")}, "1");
    EXPECT_EQ(line_on_row(*run, 2), 95);
    EXPECT_EQ(line_on_row(*run, 7), 100);
    for (int row = 8; row <= 24; ++row)
        EXPECT_EQ(run->row(row), std::string(80, ' '));
    EXPECT_EQ(run->view().bottom_line, 117);
    EXPECT_EQ(run->row(25).substr(0, 7), " End   ");
    EXPECT_EQ(run->row(25).substr(75, 4), " 117");

    run->start("1 <Down> <PgDn>");
    EXPECT_EQ(line_on_row(*run, 2), 95);
    EXPECT_EQ(run->view().bottom_line, 117);

    run->start("1 <Up>");
    EXPECT_EQ(line_on_row(*run, 2), 94);  // row 2 painted from the text
    EXPECT_EQ(line_on_row(*run, 8), 100);
    EXPECT_EQ(run->view().bottom_line, 116);

    run->start("1 <End>");
    EXPECT_EQ(line_on_row(*run, 2), 78);
    EXPECT_EQ(line_on_row(*run, 24), 100);
}

TEST(Navigation, InvalidLinksRingAndSaySo) {
    const char* targets[] = {"0", "101", "", "99999999999999999999999999999999"};
    for (const char* target : targets) {
        SCOPED_TRACE(std::string("target '") + target + "'");
        auto run = std::make_unique<ViewerRun>();
        run->load(DocumentSpec{target[0] ? document_with_link_to(target)
                                         : "1{byte 15} no digits\n" + numbered_lines(40)});
        run->start("1");
        EXPECT_EQ(headless_stats().bells, 1u);
        EXPECT_EQ(headless_stats().clock_ms, 2000u);
        const std::string shown = headless_row_at_last_delay(25);
        EXPECT_EQ(shown.substr(0, 20), "Invalid line number ");
        // The command bar stood behind the message, and is whole again after.
        EXPECT_EQ(shown.substr(20), run->row(25).substr(20));
        EXPECT_EQ(run->attr_at(1, 25), 0x0A);
        EXPECT_EQ(run->view().bottom_line, 23);  // the view did not move
    }
}

TEST(Navigation, FlashMessageConsumesNoKeys) {
    // PgDn typed while the message shows acts once the message is gone.
    const auto run = run_document(DocumentSpec{document_with_link_to("0")}, "1 <PgDn>");
    EXPECT_EQ(headless_stats().clock_ms, 2000u);
    EXPECT_EQ(run->view().bottom_line, 45);
}

TEST(Navigation, FollowedLinkLeavesItsDigitsForFind) {
    const auto run = run_document(DocumentSpec{document_with_link_to("57")}, "1");
    EXPECT_EQ(run->viewer.search.find_text.view(), "57");
    EXPECT_EQ(line_on_row(*run, 2), 57);

    // Only 28 digits are kept; the number is still invalid as a whole.
    const auto long_run =
        run_document(DocumentSpec{document_with_link_to(std::string(40, '9'))}, "1");
    EXPECT_EQ(long_run->viewer.search.find_text.view(), std::string(28, '9'));
    EXPECT_EQ(headless_stats().bells, 1u);
}

// Keys on a document, and the line that must then stand on row 2.
struct TopCase {
    const char* name;
    std::string text;
    const char* keys;
    int top;
};

void expect_tops(std::span<const TopCase> cases) {
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_document(DocumentSpec{c.text}, c.keys);
        EXPECT_EQ(run->view().bottom_line - 22, c.top);
        EXPECT_EQ(headless_stats().bells, 0u);
    }
}

TEST(Navigation, DigitKeysFollowNumberedEntries) {
    const TopCase cases[] = {
        {"entry on the page", "Menu\n2{link 30} Thirty\n" + numbered_lines(60), "2", 30},
        {"style codes between digit and marker", "3{b}{/b}{link 40} Forty\n" + numbered_lines(60),
         "3", 40},
        {"digit, space, link is no entry", "3 {link 40} Forty\n" + numbered_lines(60), "3", 1},
        {"a digit without an entry does nothing", "4{link 40}\n" + numbered_lines(60), "5", 1},
        {"first qualifying digit wins", "77 7{link 12} 7{link 50}\n" + numbered_lines(60), "7", 12},
        {"target digits are not entries", "1{link 22} x\n" + numbered_lines(60), "2", 1},
        // ...unless a marker follows them directly: then they are an entry too.
        {"target digit before a marker", "1{link 22}{link 33}\n" + numbered_lines(60), "2", 33},
        {"line below the page counts", numbered_lines(23) + "6{link 3}\n" + numbered_lines(10), "6",
         3},
        {"two lines below does not", numbered_lines(24) + "6{link 3}\n" + numbered_lines(10), "6",
         1},
        {"short document", "2{link 2}\nsecond\n", "2", 2},
    };
    expect_tops(cases);
}

TEST(Navigation, DigitSearchStopsAtTheEndOfAShortText) {
    // The page of a link target past most of the text: the scan must stop at
    // the last byte instead of running on through the fill.
    const auto run = run_document(DocumentSpec{"1{link 2}\nend"}, "1 5 9");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(run->row(2).substr(0, 4), "end ");
}

TEST(Navigation, MenuPicks) {
    const TopCase cases[] = {
        {"Alt-1", document_with_picks(2), "<Alt-1>", 10},
        {"Alt-2", document_with_picks(2), "<Alt-2>", 20},
        {"Shift-F5 is Alt-1", document_with_picks(2), "<Shift-F5>", 10},
        {"Shift-F6 is Alt-2", document_with_picks(2), "<Shift-F6>", 20},
        {"Alt-3 past the picks", document_with_picks(2), "<Alt-3> <Alt-9>", 1},
        {"Alt-9 with nine picks", document_with_picks(9), "<Alt-9>", 90},
        {"a tenth marker is no pick", document_with_picks(10), "<PgDn> <Alt-0>", 1},
        {"no picks", numbered_lines(120), "<PgDn> <Alt-1> <Alt-0>", 23},
        {"pick on line 99", document_with_picks(1, 99), "<Alt-1>", 10},
        {"marker on line 100 is no pick", document_with_picks(1, 100), "<Alt-1>", 1},
    };
    expect_tops(cases);
}

TEST(Navigation, AltZeroShowsTheMainMenu) {
    auto menu_on = [](int line, bool at_start, int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i) {
            text += (i == line ? (at_start ? "{link 1}menu" : "Menu {link 1}here")
                               : "Line " + std::to_string(i)) +
                    "\n";
        }
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        int top;  // 0: nothing happens
        int menu_row;
    } const cases[] = {
        {"middle of line 30", menu_on(30, false, 60), 23, 9},
        {"first byte of line 30", menu_on(30, true, 60), 22, 10},
        {"line 5", menu_on(5, false, 60), 1, 6},
        {"last line", menu_on(40, false, 40), 0, 0},
        {"line before the last, after its first byte", menu_on(39, false, 40), 0, 0},
        {"line before the last, its first byte", menu_on(39, true, 40), 31, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = run_document(DocumentSpec{c.text}, "<End> <Alt-0>");
        if (c.top == 0) {
            EXPECT_EQ(run->view().bottom_line, run->view().index.last_line);  // still at the end
            continue;
        }
        EXPECT_EQ(run->view().bottom_line - 22, c.top);
        EXPECT_NE(run->row(c.menu_row).find("enu"), std::string::npos);
    }
}

// A tap's key in the notation of the key scripts: "7", "<Alt-4>", or "".
std::string tap_notation(const TapKey& k) {
    if (!k.known) return "";
    if (!k.extended) return std::string(1, static_cast<char>(k.code));
    return "<Alt-" + std::to_string((k.code - scan::alt_1 + 1) % 10) + ">";
}

TEST(Navigation, TapsStandForTheKeyThatReachesTheRow) {
    // Lines 1..9 on rows 2..10. The first nine links are the menu picks:
    // 30, 40, 50, 35, 45 and the four of line 7; the link to 36 is none.
    const std::string text =
        "Menu\n"
        "  1{link 30} Thirty        2{link 40} Forty\n"
        "  3{link 50} Fifty\n"
        "plain text\n"
        "1{link 35} a second 1\n"
        "see {link 45} there\n"
        "{link 31}a {link 32}b {link 33}c {link 34}d\n"
        "1{link 36} a third 1, no pick\n" +
        numbered_lines(60);
    struct Case {
        const char* keys;  // before the tap
        int row, column;
        const char* key;
    } const cases[] = {
        {"", 3, 1, "1"},
        {"", 3, 18, "1"},
        {"", 3, 19, "2"},  // the column of the second entry's digit
        {"", 3, 80, "2"},
        {"", 4, 40, "3"},
        // Its digit takes the entry above: the link is reached by its pick.
        {"", 6, 1, "<Alt-4>"},
        {"", 7, 9, "<Alt-5>"},
        {"", 8, 1, "<Alt-6>"},
        {"", 8, 10, "<Alt-9>"},
        {"", 9, 1, ""},  // neither its digit nor a pick reaches it
        {"", 2, 1, ""},
        {"", 5, 1, ""},
        {"", 1, 1, ""},
        {"", 25, 1, ""},
        // The rows hold other lines once the page has moved.
        {"<Down>", 2, 1, "1"},
        {"<Down>", 5, 1, "<Alt-4>"},
        {"<Down> <Down>", 4, 1, "1"},
        {"<Down> <Down>", 7, 1, ""},
        {"<Down> <Down> <Down> <Down> <Down>", 4, 1, "1"},
        {"<End>", 24, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("after '") + c.keys + "', row " + std::to_string(c.row) +
                     " column " + std::to_string(c.column));
        const auto run = run_document(DocumentSpec{text}, c.keys);
        EXPECT_EQ(tap_notation(tap_key(run->viewer.page, c.row, c.column)), c.key);
    }
}

TEST(Navigation, TapsPastTheEndOfTheTextGiveNothing) {
    const auto run = run_document(DocumentSpec{"2{link 2}\nend"}, "");
    EXPECT_EQ(tap_notation(tap_key(run->viewer.page, 2, 1)), "2");
    for (int row = 3; row <= 24; ++row)
        EXPECT_EQ(tap_notation(tap_key(run->viewer.page, row, 1)), "") << "row " << row;
}

}  // namespace
}  // namespace pellix::test
