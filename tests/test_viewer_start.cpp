/*
 * Starts the viewer headless on small documents and checks the first screen, the status row, the
 * exit paths, the colour argument and the title row. Each test loads a DocumentSpec into a
 * ViewerRun, or compiles text straight into its image, then runs start with a key script, a
 * HeadlessSetup and optional arguments. Afterwards it reads back rows, attributes, the cursor and
 * the result. A run ends when the script runs out (keys_exhausted) or when the viewer exits, and
 * one ViewerRun may be started again on the same image.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/viewer_fixture.h"
#include "tools/image_source.h"

namespace pellix::test {
namespace {

// Two lines and three attribute bytes. The tests read them back as status 0x0A, text 0x6F and
// highlight 0x4E, the scheme ColourArgument expects by default in the order text, highlight,
// status.
const DocumentSpec short_doc{"First line\nSecond line\n", 0x0A, 0x6F, 0x4E};

TEST(ViewerStart, FirstPageAndStatusRow) {
    const auto run = run_document(short_doc);
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    // attr_at takes the column first, then the row.
    EXPECT_EQ(run->row(1), std::string(80, ' '));  // no title line: row 1 as cleared
    EXPECT_EQ(run->attr_at(1, 1), 0x07);
    EXPECT_EQ(run->row(2).substr(0, 11), "First line ");
    EXPECT_EQ(run->row(3).substr(0, 12), "Second line ");
    EXPECT_EQ(run->row(4), std::string(80, ' '));
    EXPECT_EQ(run->row_attrs_other_than(2, 0x6F), "");
    EXPECT_EQ(run->row_attrs_other_than(24, 0x6F), "");
    // \x18 and \x19 are the up and down arrows of the PC character set. The closing 23 is the
    // bottom line shown, matching bottom_line below.
    const std::string bar = std::string(" End   ") + std::string(10, ' ') +
                            "<F>ind, <R>epeat, F1: Help, \x18/\x19,PgUp/Dn,Hm/End, Esc: quit" +
                            "   23 ";
    EXPECT_EQ(run->row(25), bar);
    EXPECT_EQ(run->row_attrs_other_than(25, 0x0A), "");
    EXPECT_EQ(run->view().bottom_line, 23);
    // While the viewer runs, the cursor is hidden and bright backgrounds are on in place of blink.
    EXPECT_FALSE(cursor_visible(run->console));
    EXPECT_TRUE(run->console.bright_backgrounds);
}

TEST(ViewerStart, EscClearsTheScreenInTheStartAttributeAndEndsWithZero) {
    auto run = std::make_unique<ViewerRun>();
    run->load(short_doc);
    // Adapter kind 3 and start attribute 0x9E. Esc quits, so y is never read, which is the one key
    // left over below.
    const HeadlessResult r = run->start("x <Esc> y", HeadlessSetup{3, 0x9E});
    EXPECT_EQ(r.end, RunEnd::exited);
    EXPECT_EQ(r.exit_code, 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(run->row(row), std::string(80, ' '));
        EXPECT_EQ(run->row_attrs_other_than(row, 0x1E), "") << row;  // bit 7 cleared at start
    }
    EXPECT_EQ(run->console.cursor_col, 1);
    EXPECT_EQ(run->console.cursor_row, 1);
    EXPECT_TRUE(cursor_visible(run->console));
    EXPECT_FALSE(run->console.bright_backgrounds);  // blink is back
    EXPECT_EQ(headless_keys_left(), 1u);
}

TEST(ViewerStart, BreakRequestEndsWith255WithoutShutdown) {
    auto run = std::make_unique<ViewerRun>();
    run->load(short_doc);
    // Break ends the run with 255 without the shutdown Esc performs: the screen is not cleared,
    // the cursor stays hidden and bright backgrounds stay on.
    const HeadlessResult r = run->start("<Break>");
    EXPECT_EQ(r.exit_code, 255);
    // "^C" and a line end go out at the cursor, which paint_status left in
    // column 80 of row 25: the whole screen scrolls up twice, as on a PC.
    EXPECT_EQ(run->row(1).substr(0, 11), "Second line");
    EXPECT_EQ(cell_at(run->console, 80, 23).ch, '^');
    EXPECT_EQ(cell_at(run->console, 1, 24).ch, 'C');
    EXPECT_TRUE(run->console.bright_backgrounds);
    EXPECT_FALSE(cursor_visible(run->console));
}

TEST(ViewerStart, ColourArgument) {
    // Accepted arguments are decimal 0 to 18, with an optional + or - sign or a $ for hex. So
    // "$12" is 18 and "$13" is 19, out of range, as is "-1"; a sign or $ with no digits is
    // refused.
    struct Case {
        int argument_count;
        const char* argument;
        bool valid;
        ColourScheme expected;
    } const cases[] = {
        {0, nullptr, true, {0x6F, 0x4E, 0x0A}},
        {2, "19", true, {0x6F, 0x4E, 0x0A}},  // two or more arguments: no check
        {1, "0", true, {0x07, 0x0E, 0x70}},
        {1, "18", true, {0x6E, 0x6F, 0x40}},
        {1, "+7", true, {0x0E, 0x0F, 0x1F}},
        {1, "$12", true, {0x6E, 0x6F, 0x40}},
        {1, "-0", true, {0x07, 0x0E, 0x70}},
        {1, "19", false, {}},
        {1, "-1", false, {}},
        {1, "7x", false, {}},
        {1, "$13", false, {}},
        {1, "$", false, {}},
        {1, "+", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument ? c.argument : "(none)");
        auto run = std::make_unique<ViewerRun>();
        run->load(short_doc);
        const HeadlessResult r =
            run->start("", HeadlessSetup{3, 0x07}, c.argument_count, c.argument);
        if (c.valid) {
            EXPECT_EQ(r.end, RunEnd::keys_exhausted);
            EXPECT_EQ(run->viewer.page.colours.text_attr, c.expected.text_attr);
            EXPECT_EQ(run->viewer.page.colours.highlight_attr, c.expected.highlight_attr);
            EXPECT_EQ(run->viewer.page.colours.status_attr, c.expected.status_attr);
            EXPECT_EQ(run->attr_at(1, 2), c.expected.text_attr);
            EXPECT_EQ(run->attr_at(1, 25), c.expected.status_attr);
            continue;
        }
        // A refused argument prints "Valid colours 0..18" on row 2 and exits with 0, painting
        // nothing else and leaving the cursor at the start of row 3.
        EXPECT_EQ(r.end, RunEnd::exited);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(run->row(1), std::string(80, ' '));
        EXPECT_EQ(run->row(2), "Valid colours 0..18" + std::string(61, ' '));
        EXPECT_EQ(run->row(3), std::string(80, ' '));
        EXPECT_EQ(run->console.cursor_col, 1);
        EXPECT_EQ(run->console.cursor_row, 3);
        EXPECT_EQ(run->row(25), std::string(80, ' '));  // nothing else was painted
    }
}

TEST(ViewerStart, MonochromeDisplayUsesSchemeZeroUnlessAsked) {
    auto run = std::make_unique<ViewerRun>();
    run->load(short_doc);
    // Adapter kind 1: with no argument, scheme 0 is used (text 0x07, status 0x70) and bright
    // backgrounds stay off.
    run->start("", HeadlessSetup{1, 0x07});
    EXPECT_EQ(run->viewer.adapter_kind, 1);
    EXPECT_EQ(run->attr_at(1, 2), 0x07);
    EXPECT_EQ(run->attr_at(1, 25), 0x70);
    EXPECT_FALSE(run->console.bright_backgrounds);

    // An explicit argument changes the text attribute even on this display, while the status row
    // keeps 0x70.
    run->start("", HeadlessSetup{1, 0x07}, 1, "15");
    EXPECT_EQ(run->attr_at(1, 2), 0x9F);
    EXPECT_EQ(run->attr_at(1, 25), 0x70);
}

TEST(ViewerStart, AdapterKindFollowsTheDisplay) {
    auto run = std::make_unique<ViewerRun>();
    run->load(short_doc);
    for (AdapterKind kind : {1, 2, 3}) {
        run->start("", HeadlessSetup{kind, 0x07});
        EXPECT_EQ(run->viewer.adapter_kind, kind);
        // Only kind 1 leaves bright backgrounds off.
        EXPECT_EQ(run->console.bright_backgrounds, kind != 1);
    }
}

TEST(ViewerStart, KeysWithoutACommandDoNothing) {
    auto run = std::make_unique<ViewerRun>();
    run->load(DocumentSpec{numbered_lines(40)});
    run->start("0 x P p <Ins> Z");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(run->row(2).substr(0, 7), "Line 1 ");
    EXPECT_EQ(run->view().bottom_line, 23);
    // Unbound keys neither move the page nor ring the bell.
    EXPECT_EQ(headless_stats().bells, 0u);
}

TEST(ViewerStart, EachReadSaysWhatTheKeyIsFor) {
    // What the console says at every key taken: c the key loop, f a field,
    // a:... the answers of a question, * any key.
    struct Seen {
        const Console* console;
        std::string waits;
    };
    auto run = std::make_unique<ViewerRun>();
    run->load(DocumentSpec{"fA title\n" + numbered_lines(40)});
    Seen seen{&run->console, {}};
    HeadlessSetup setup;
    // Runs before each key is read and records one token per read. The names are indexed by the
    // KeyWait value, so their order must follow that enum; for an answer wait, the letters
    // accepted are appended.
    setup.before_key = [](void* context) {
        Seen& s = *static_cast<Seen*>(context);
        const Console& c = *s.console;
        const char* names[] = {"*", "c", "f", "a:"};
        s.waits += names[static_cast<int>(c.key_wait)];
        if (c.key_wait == KeyWait::answer) s.waits += c.answers;
        s.waits += ' ';
    };
    // The context pointer reaches before_key untouched, which is how the callback finds seen.
    setup.before_key_context = &seen;
    run->start("<Down> f x <Left> <Enter> p f w y <Esc> <F1> q", setup);
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(seen.waits,
              "c c "                       // Down, two codes
              "c f f f f "                 // f, x, Left (two codes), Enter
              "c a:PF\033 a:SW\033 a:YN "  // p, f, w, y
              "f "                         // Esc in the file name
              "c c "                       // F1
              "* "                         // q closes the help panel
              "c ");                       // the script has run out
}

TEST(ViewerStart, TitleRow) {
    struct Case {
        const char* name;
        std::string text;
        std::string row1;
        bool print_hint;
    } const cases[] = {
        {"plain title", "#My title\nbody\n", "My title" + std::string(72, ' '), false},
        {"empty title", "#\nbody\n", std::string(80, ' '), false},
        {"tab counts 8", "pA\tB\nbody\n",
         std::string("A").append(8, ' ').append("B").append(70, ' '), true},
        {"codes are glyphs", "f{byte 15}12{byte 3}\nbody\n",
         "\x0f"
         "12\x03" +
             std::string(76, ' '),
         true},
        {"cut at 79", "#" + std::string(85, 'x') + "\nbody\n", std::string(79, 'x') + " ", false},
        {"tab at the edge", "#" + std::string(75, 'x') + "\tZ\nbody\n",
         std::string(75, 'x') + "     ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = std::make_unique<ViewerRun>();
        std::vector<SourceDiagnostic> ignored;
        // Titles wider than a line may be: build the image without the width check.
        compile_text(c.text, 0x0A, 0x6F, 0x4E, run->image, ignored);
        run->start();
        EXPECT_EQ(run->row(1), c.row1);
        EXPECT_EQ(run->row_attrs_other_than(1, 0x0A), "");
        EXPECT_EQ(run->row(2).substr(0, 5), "body ");
        // Columns 9 to 17 of the status row hold "<P>rint, " only for titles that ask for it.
        EXPECT_EQ(run->row(25).substr(8, 9), c.print_hint ? "<P>rint, " : std::string(9, ' '));
    }
}

}  // namespace
}  // namespace pellix::test
