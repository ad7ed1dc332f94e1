#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "find/find.h"
#include "tests/support/viewer_fixture.h"
#include "tools/image_source.h"

namespace pellix::test {
namespace {

constexpr Attribute found_colour = 0x1A;  // light green on blue

TEST(ScanForMatch, TheScanRule) {
    struct Case {
        const char* text;
        const char* pattern;  // upper case, as the command passes it
        int end;              // 0: not found
    } const cases[] = {
        {"xabcx", "ABC", 4},
        {"aBc", "ABC", 3},
        {"ab", "AB", 2},
        {"aab", "AB", 0},  // no restart inside a dropped partial match
        {"aaab", "AAB", 0},
        {"boon", "ON", 0},
        {"he{b}llo", "HELLO", 6},  // a style code never breaks a match
        {"{b}hello", "HELLO", 6},
        {"See {link 12}Chapter", "CHAPTER", 14},
        {"See {link 12}Chapter", "SEE CHAPTER", 14},
        {"See {link 12}Chapter", "12", 0},
        {"x{byte 15}{b}12y", "12", 0},  // passed with the marker though shown
        {"b\tc", "BC", 0},
        {"b\nc", "BC", 0},
        {"one two", "TWO", 7},
        {"\xc4\xe4", "\xc4", 0},  // bytes from 128 up are not folded
        {"last", "LAST ", 5},     // the first fill byte is examined too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        auto run = std::make_unique<ViewerRun>();
        std::vector<SourceDiagnostic> ignored;
        compile_text(c.text, 0x0A, 0x07, 0x0E, run->image, ignored);
        run->start();
        const Match m = scan_for_match(run->view(), c.pattern, 0);
        EXPECT_EQ(m.found, c.end != 0);
        if (c.end != 0) {
            EXPECT_EQ(m.end, c.end);
        }
    }
}

// The cells of a row that carry the found colour, as "first..last" columns.
std::string highlighted(const ViewerRun& run, int row) {
    int first = 0, last = 0;
    for (int col = 1; col <= 80; ++col) {
        if (run.attr_at(col, row) != found_colour) continue;
        if (first == 0) first = col;
        if (last != 0 && last != col - 1) return "gap";
        last = col;
    }
    return first == 0 ? "none" : std::to_string(first) + ".." + std::to_string(last);
}

TEST(Find, PlacesTheMatchOnRow12) {
    struct Case {
        const char* keys;
        int top;
        int row;
    } const cases[] = {
        {"f L i n e <Space> 5 <Enter>", 1, 6},
        {"f L i n e <Space> 1 1 <Enter>", 1, 12},
        {"f L i n e <Space> 4 0 <Enter>", 30, 12},
        {"<End> f L i n e <Space> 6 0 <Enter>", 50, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto run = run_document(DocumentSpec{numbered_lines(60)}, c.keys);
        EXPECT_EQ(run->view().bottom_line - 22, c.top);
        EXPECT_EQ(highlighted(*run, c.row), c.row == 6 ? "1..6" : "1..7");
        EXPECT_EQ(run->row(25).substr(0, 7), c.top == 50 ? " End   " : " More..");
        for (int row = 2; row <= 24; ++row) {
            if (row != c.row) {
                EXPECT_EQ(highlighted(*run, row), "none") << row;
            }
        }
        if (c.top == 50) {
            for (int row = 13; row <= 24; ++row)
                EXPECT_EQ(run->row(row), std::string(80, ' '));
        }
    }
}

TEST(Find, HighlightFollowsWhatThePainterShows) {
    struct Case {
        const char* text;
        const char* keys;
        const char* columns;
        const char* cells;  // the highlighted characters
    } const cases[] = {
        {"\t\tfind me\n", "f f i n d <Enter>", "17..20", "find"},
        {"a{b}find\n", "f f i n d <Enter>", "2..5", "find"},
        {"-fi{b}nd\n", "f f i n d <Enter>", "2..5", "find"},
        {"-FiNd\n", "f f i n d <Enter>", "2..5", "FiNd"},  // the document's own case
        {"x{link 12}find\n", "f f i n d <Enter>", "2..5", "find"},
        // The painter shows digits behind a style code behind a marker.
        {"x{byte 15}{b}12find\n", "f f i n d <Enter>", "4..7", "find"},
        // A match across a link counts only the bytes the scan compared.
        {"-fi{link 3}nd\n", "f f i n d <Enter>", "2..5", "find"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto run = run_document(DocumentSpec{c.text}, c.keys);
        EXPECT_EQ(highlighted(*run, 2), c.columns);
        // What a display is told of the match: the same cells.
        const ShownMatch& shown = run->viewer.search.shown_match;
        EXPECT_EQ(shown.row, 2);
        EXPECT_EQ(std::to_string(shown.first_column) + ".." + std::to_string(shown.last_column),
                  c.columns);
        const int first = std::stoi(c.columns);
        EXPECT_EQ(run->row(2).substr(first - 1, std::string(c.cells).size()), c.cells);
    }
}

TEST(Find, DigitsShownButPassedOverStayUnhighlighted) {
    // Marker, style code, digit: the painter shows the 3, the scan passes it.
    const auto run = run_document(DocumentSpec{"-fi{byte 15}{b}3nd\n"}, "f f i n d <Enter>");
    EXPECT_EQ(run->row(2).substr(0, 7), "-fi3nd ");
    for (int col : {2, 3, 5, 6})
        EXPECT_EQ(run->attr_at(col, 2), found_colour) << col;
    for (int col : {1, 4, 7})
        EXPECT_NE(run->attr_at(col, 2), found_colour) << col;
}

TEST(Find, MonochromeHighlight) {
    const auto run =
        run_document(DocumentSpec{"abc find\n"}, "f f i n d <Enter>", HeadlessSetup{1, 0x07});
    EXPECT_EQ(run->attr_at(5, 2), 0x70);
    EXPECT_EQ(run->attr_at(4, 2), 0x07);
}

std::string cats() {
    std::string text;
    for (int line = 1; line <= 40; ++line)
        text += line == 3 || line == 30 ? "a cat here\n" : "Line " + std::to_string(line) + "\n";
    return text;
}

TEST(Find, RepeatFindsTheNextAndThenReportsNotFound) {
    auto run = run_document(DocumentSpec{cats()}, "f c a t <Enter> r");
    EXPECT_EQ(run->view().bottom_line - 22, 20);  // line 30 on row 12
    EXPECT_EQ(highlighted(*run, 12), "3..5");
    EXPECT_EQ(run->viewer.search.shown_match.shown, 2);  // each match told as a new one
    EXPECT_EQ(run->viewer.search.shown_match.row, 12);

    run->start("f c a t <Enter> r r");
    EXPECT_EQ(headless_stats().clock_ms, 2000u);
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 16), "    NOT FOUND   ");
    EXPECT_EQ(run->view().bottom_line - 22, 20);  // the page stays
    const std::uint16_t resume = run->viewer.search.find_resume_pos;

    run->start("f c a t <Enter> r r r");
    EXPECT_EQ(headless_stats().clock_ms, 4000u);  // again and again
    EXPECT_EQ(run->viewer.search.find_resume_pos, resume);
    EXPECT_EQ(headless_stats().bells, 0u);
}

TEST(Find, NotFoundKeepsThePage) {
    const auto run = run_document(DocumentSpec{cats()}, "<PgDn> f d o g <Enter>");
    EXPECT_EQ(run->view().bottom_line, 40);
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 15), "    NOT FOUND  ");
    EXPECT_EQ(run->row(25).substr(0, 7), " End   ");
}

TEST(Find, EntryStateDecidesWhatRepeatDoes) {
    struct Case {
        const char* keys;
        int top;
        std::uint64_t clock;
    } const cases[] = {
        {"r", 1, 0},                                     // nothing to repeat
        {"f c a t <Enter> f <Esc> r", 1, 0},             // Esc: R does nothing
        {"f c a t <Enter> f <Esc> f <Enter> r", 20, 0},  // accepted again
        {"f <Enter>", 1, 0},                             // empty text: no search
        {"f c a t <Esc>", 1, 0},
        {"r f c a t <Enter>", 1, 0},     // line 3: the page from line 1
        {"f d o g <Enter> r", 1, 4000},  // R after NOT FOUND searches again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto run = run_document(DocumentSpec{cats()}, c.keys);
        EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
        EXPECT_EQ(run->view().bottom_line - 22, c.top);
        EXPECT_EQ(headless_stats().clock_ms, c.clock);
    }
}

TEST(Find, RepeatBeforeAnySuccessActsLikeFind) {
    // The first Find fails, a Repeat of a changed text starts from the body.
    const auto run =
        run_document(DocumentSpec{"#Title with cat\n" + cats()}, "f d o g <Enter> f c a t <Enter>");
    EXPECT_EQ(highlighted(*run, 4), "3..5");  // line 3, not the title
}

TEST(Find, ThePromptAndWhatItLeaves) {
    const auto run = run_document(DocumentSpec{"1{link 12}\n" + numbered_lines(40)}, "1 f");
    // Still editing: the field offers the followed link's digits.
    EXPECT_EQ(run->row(25).substr(0, 10), "Find: 12  ");
    EXPECT_EQ(run->attr_at(1, 25), 0x1E);
    EXPECT_EQ(run->attr_at(7, 25), 0x1F);
    EXPECT_EQ(run->attr_at(34, 25), 0x1F);
    EXPECT_EQ(run->attr_at(35, 25), 0x0A);
    EXPECT_TRUE(cursor_visible(run->console));
    EXPECT_EQ(run->console.cursor_col, 9);

    const auto done =
        run_document(DocumentSpec{"{b}1{link 12}\n" + numbered_lines(40)}, "1 f <Enter>");
    EXPECT_FALSE(cursor_visible(done->console));
    EXPECT_EQ(done->row(25).substr(0, 7), " More..");  // the command bar is back
    EXPECT_EQ(done->viewer.search.find_text.view(), "12");
}

}  // namespace
}  // namespace pellix::test
