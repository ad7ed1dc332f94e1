/*
 * Drives the console layer on the headless back end through ConsoleFixture, whose c is the console
 * under test on an 80 by 25 screen, covering cell writes, the window and cursor, scrolling,
 * control characters, cursor shapes, key reading and break handling. headless_stats reports bells,
 * keys taken and the virtual clock. headless_run runs a body until it returns an exit or the key
 * queue runs dry, and reports which of the two ended it and with what code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless/headless.h"
#include "console/keys.h"
#include "tests/support/console_helpers.h"

namespace pellix {
namespace {

using ConsoleTest = test::ConsoleFixture;
using test::row_text;

// The first argument goes in the low nibble and the second in the high nibble, so make_attr(10, 1)
// is 0x1A and make_attr(0, 15) is 0xF0.
TEST_F(ConsoleTest, MakeAttrKeepsBackgroundHighBit) {
    EXPECT_EQ(make_attr(0, 15), 0xF0);
    EXPECT_EQ(make_attr(15, 1), 0x1F);
    EXPECT_EQ(make_attr(0, 7), 0x70);
    EXPECT_EQ(make_attr(10, 1), 0x1A);
    EXPECT_EQ(make_attr(0, 16), 0x00);  // a background above 15 loses its high bits
}

// Starting at column 79 of row 1, a lands at 79, b at 80, and c carries over to column 1 of row 2.
// All three take the given 0x4F, not console_attr.
TEST_F(ConsoleTest, WriteAtRunsOnIntoTheNextRow) {
    c->console_attr = 0x1E;
    go_to(*c, 5, 5);
    write_at(*c, 79, 1, 0x4F, "abc");
    EXPECT_EQ(cell_at(*c, 79, 1), (Cell{'a', 0x4F}));
    EXPECT_EQ(cell_at(*c, 80, 1), (Cell{'b', 0x4F}));
    EXPECT_EQ(cell_at(*c, 1, 2), (Cell{'c', 0x4F}));
    // Neither the cursor nor console_attr moves.
    EXPECT_EQ(cursor_column(*c), 5);
    EXPECT_EQ(cursor_row(*c), 5);
    EXPECT_EQ(c->console_attr, 0x1E);
}

// Positions run as one line of cells from (1,1). The write stops after column 80 of row 25 instead
// of wrapping back to the top, so cell (1,1) keeps what it held.
TEST_F(ConsoleTest, WriteAtNeverLeavesTheScreen) {
    const Cell before = cell_at(*c, 1, 1);
    write_at(*c, 79, 25, 0x4F, "abcdef");  // four characters would land past cell 2000
    EXPECT_EQ(cell_at(*c, 79, 25).ch, 'a');
    EXPECT_EQ(cell_at(*c, 80, 25).ch, 'b');
    EXPECT_EQ(cell_at(*c, 1, 1), before);
    // Start positions beyond the screen write nothing, even row 255 with a 255-character string.
    // The loop over rows 1..24 checks that no cell changed.
    write_at(*c, 1, 26, 0x4F, "x");  // wholly outside
    write_at(*c, 200, 255, 0x4F, repeat_char('y', 255));
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(row_text(*c, row), std::string(80, ' '));
}

// An empty string changes nothing. Bytes below 32 are stored as they are, so the cells show their
// pictures, and byte 7 rings no bell here, unlike in console_write.
TEST_F(ConsoleTest, WriteAtShowsControlCodesAsGlyphs) {
    write_at(*c, 1, 3, 0x07, "");
    PString arrows;
    arrows.push_back(24);
    arrows.push_back(25);
    arrows.push_back(13);
    arrows.push_back(7);
    write_at(*c, 1, 3, 0x07, arrows);
    EXPECT_EQ(cell_at(*c, 1, 3).ch, 24);
    EXPECT_EQ(cell_at(*c, 2, 3).ch, 25);
    EXPECT_EQ(cell_at(*c, 3, 3).ch, 13);
    EXPECT_EQ(cell_at(*c, 4, 3).ch, 7);
    EXPECT_EQ(headless_stats().bells, 0u);
}

// set_window puts the cursor at the window's top-left corner, and go_to then counts from the
// window. So (10, 23) with the top at row 2 sets c->cursor_row, the screen row, to 24, while
// cursor_row() reports 23.
TEST_F(ConsoleTest, WindowRelativeCursor) {
    set_window(*c, 1, 2, 80, 24);
    EXPECT_EQ(c->cursor_col, 1);
    EXPECT_EQ(c->cursor_row, 2);
    go_to(*c, 1, 1);
    EXPECT_EQ(c->cursor_row, 2);
    go_to(*c, 1, 25);  // outside the window: ignored
    EXPECT_EQ(c->cursor_row, 2);
    go_to(*c, 10, 23);
    EXPECT_EQ(c->cursor_row, 24);
    EXPECT_EQ(cursor_row(*c), 23);
    EXPECT_EQ(cursor_column(*c), 10);
    // Invalid rectangles change nothing.
    set_window(*c, 0, 1, 80, 25);
    set_window(*c, 5, 1, 4, 25);
    set_window(*c, 1, 1, 81, 25);
    set_window(*c, 1, 1, 80, 26);
    EXPECT_EQ(c->window.top, 2);
    EXPECT_EQ(c->window.bottom, 24);
}

// Rows are first labelled with their numbers so that shifts can be traced. With the window on rows
// 2..24, delete_line at window row 1 pulls rows 3..24 up by one and blanks row 24 in console_attr
// 0x5F. insert_line then pushes rows 2..23 down and blanks row 2. Rows 1 and 25 are never touched.
TEST_F(ConsoleTest, InsertAndDeleteLineStayInsideTheWindow) {
    for (int row = 1; row <= 25; ++row)
        write_at(*c, 1, static_cast<std::uint8_t>(row), 0x07, std::to_string(row).c_str());
    c->console_attr = 0x5F;
    set_window(*c, 1, 2, 80, 24);
    go_to(*c, 1, 1);
    delete_line(*c);
    EXPECT_EQ(row_text(*c, 1).substr(0, 2), "1 ");
    EXPECT_EQ(row_text(*c, 2).substr(0, 2), "3 ");
    EXPECT_EQ(row_text(*c, 23).substr(0, 2), "24");
    EXPECT_EQ(row_text(*c, 24), std::string(80, ' '));
    EXPECT_EQ(cell_at(*c, 40, 24).attr, 0x5F);
    EXPECT_EQ(row_text(*c, 25).substr(0, 2), "25");
    insert_line(*c);
    EXPECT_EQ(row_text(*c, 2), std::string(80, ' '));
    EXPECT_EQ(cell_at(*c, 1, 2).attr, 0x5F);
    EXPECT_EQ(row_text(*c, 3).substr(0, 2), "3 ");
    EXPECT_EQ(row_text(*c, 24).substr(0, 2), "24");
    EXPECT_EQ(row_text(*c, 25).substr(0, 2), "25");
    EXPECT_EQ(cursor_row(*c), 1);  // the cursor stays
}

TEST_F(ConsoleTest, ConsoleWriteControlsAndWrap) {
    c->console_attr = 0x1F;
    go_to(*c, 76, 25);
    // console_write returns an Exit that is false unless a break request ended the program. The
    // four characters fill columns 76..79, so the cursor ends on column 80 and nothing scrolls.
    EXPECT_FALSE(console_write(*c, "1234"));
    EXPECT_EQ(row_text(*c, 25).substr(75, 5), "1234 ");
    EXPECT_EQ(cursor_column(*c), 80);
    EXPECT_EQ(cursor_row(*c), 25);
    EXPECT_EQ(row_text(*c, 1), std::string(80, ' '));  // no scrolling

    go_to(*c, 3, 1);
    // Traced from column 3: a goes at 3 and b at 4, backspace returns to 4 where X overwrites b,
    // and CR goes to column 1 for Y. LF moves down a row but keeps column 2 for Z, and the bell
    // leaves the cursor on column 3.
    EXPECT_FALSE(console_write(*c, "ab\bX\rY\nZ\a"));
    EXPECT_EQ(row_text(*c, 1).substr(0, 4), "Y aX");
    EXPECT_EQ(row_text(*c, 2).substr(0, 2), " Z");
    EXPECT_EQ(cell_at(*c, 2, 2).attr, 0x1F);
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(cursor_column(*c), 3);
    go_to(*c, 1, 1);
    EXPECT_FALSE(console_write(*c, "\b"));  // at the left edge: stays
    EXPECT_EQ(cursor_column(*c), 1);
}

TEST_F(ConsoleTest, ConsoleWriteScrollsTheWindowAtItsBottom) {
    write_at(*c, 1, 1, 0x07, "top");
    write_at(*c, 1, 2, 0x07, "second");
    c->console_attr = 0x2A;
    go_to(*c, 80, 25);
    // When the cursor wraps past the bottom, the whole window scrolls up one row. top is lost, x
    // rises to row 24, and the new row 25 is blanked in console_attr 0x2A before y is written.
    EXPECT_FALSE(console_write(*c, "xy"));  // x fills the last cell, y wraps and scrolls
    EXPECT_EQ(row_text(*c, 1).substr(0, 6), "second");
    EXPECT_EQ(cell_at(*c, 80, 24).ch, 'x');
    EXPECT_EQ(cell_at(*c, 1, 25), (Cell{'y', 0x2A}));
    EXPECT_EQ(cell_at(*c, 2, 25), (Cell{' ', 0x2A}));
    EXPECT_EQ(cursor_row(*c), 25);
    EXPECT_EQ(cursor_column(*c), 2);

    set_window(*c, 1, 2, 80, 24);
    go_to(*c, 1, 23);
    // Row 24 is the bottom of the window on rows 2..24, so the newline scrolls only that band. Row
    // 1 and row 25 keep their text, and x rises from row 24 to row 23.
    EXPECT_FALSE(console_write(*c, "\n"));  // scrolls rows 2..24 only
    EXPECT_EQ(row_text(*c, 1).substr(0, 6), "second");
    EXPECT_EQ(cell_at(*c, 80, 23).ch, 'x');
    EXPECT_EQ(cell_at(*c, 1, 25).ch, 'y');
}

TEST_F(ConsoleTest, BellChangesNoCell) {
    go_to(*c, 7, 7);
    const std::string before = row_text(*c, 7);
    // bell also returns an Exit. It only adds to the bell count and moves neither cells nor
    // cursor.
    EXPECT_FALSE(bell(*c));
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(row_text(*c, 7), before);
    EXPECT_EQ(cursor_column(*c), 7);
}

TEST_F(ConsoleTest, CursorShapesByDisplay) {
    cursor_normal(*c);
    EXPECT_EQ(c->cursor_shape.start, 6);
    EXPECT_EQ(c->cursor_shape.end, 7);
    EXPECT_TRUE(cursor_visible(*c));
    cursor_hidden(*c);
    EXPECT_FALSE(cursor_visible(*c));

    headless_reset(HeadlessSetup{1, 0x07});
    ASSERT_FALSE(console_start(*c));
    screen_init(*c);
    cursor_init(*c);
    cursor_normal(*c);
    EXPECT_EQ(c->cursor_shape.start, 12);
    EXPECT_EQ(c->cursor_shape.end, 13);
    intensity_on(*c, 1);
    EXPECT_FALSE(c->bright_backgrounds);
}

// read_key returns an extended key as one Key with extended set. read_key_code instead splits it
// into two reads: a 0 first, then the scan code, which is 118 for Ctrl-PgDn.
TEST_F(ConsoleTest, ReadKeyFoldsExtendedKeys) {
    ASSERT_TRUE(headless_push_keys("<Up> A <Ctrl-PgDn>"));
    const Key up = read_key(*c);
    EXPECT_EQ(up.code, 72);
    EXPECT_TRUE(up.extended);
    const Key a = read_key(*c);
    EXPECT_EQ(a.code, 'A');
    EXPECT_FALSE(a.extended);
    EXPECT_TRUE(key_available(*c));
    EXPECT_EQ(read_key_code(*c).code, 0);
    EXPECT_EQ(read_key_code(*c).code, 118);
    EXPECT_FALSE(key_available(*c));
}

// The rule every back end's decoder types characters by: a glyph is its
// byte, except that the pictures of the control bytes (the heart of 3, the
// arrow of 27) and the control characters themselves are no key.
TEST(KeyForGlyph, PicturesOfControlBytesAreNoKeys) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(key_for_glyph(cp437_glyphs[b]), b < 32 ? 0 : b);
    }
    // Code points outside the glyph table, such as the euro sign and an emoji, also give 0.
    for (const char32_t ch : {U'\0', U'\3', U'\r', U'\x1b', U'\x7f', U'\u20ac', U'\U0001F600'}) {
        EXPECT_EQ(key_for_glyph(ch), 0) << static_cast<unsigned>(ch);
    }
}

// The second read meets the break request and returns a Key whose exit is set. Returning it ends
// the run with code 255, after ^C is echoed at the cursor on row 10 and the cursor moves to row
// 11. The queued b and c are dropped.
TEST_F(ConsoleTest, BreakRequestEndsAtTheNextKeyReadWith255) {
    ASSERT_TRUE(headless_push_keys("a <Break> b c"));
    go_to(*c, 1, 10);
    const HeadlessResult r = headless_run([&] {
        EXPECT_EQ(read_key(*c).code, 'a');
        const Key k = read_key(*c);
        if (!k.exit) ADD_FAILURE() << "the break request did not end the program";
        return k.exit;
    });
    EXPECT_EQ(r.end, RunEnd::exited);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(row_text(*c, 10).substr(0, 3), "^C ");
    EXPECT_EQ(cursor_row(*c), 11);
    EXPECT_EQ(headless_keys_left(), 0u);  // the keyboard buffer was emptied
}

TEST_F(ConsoleTest, BreakRequestSeenWhileWaitingEndsAtTheNextConsoleWrite) {
    ASSERT_TRUE(headless_push_keys("<Break>"));
    const HeadlessResult r = headless_run([&] {
        EXPECT_TRUE(key_available(*c));  // notes it, but does not act on it
        // The pending break takes effect here. x is written first, ^C follows it, and the returned
        // Exit ends the run with code 255.
        const Exit e = console_write(*c, "x");
        if (!e) ADD_FAILURE() << "console_write did not end the program";
        return e;
    });
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(row_text(*c, 1).substr(0, 3), "x^C");
}

TEST_F(ConsoleTest, BeforeKeyHookRunsAheadOfEveryTake) {
    // The hook sees how many codes were taken so far; the last call comes
    // when the queue is empty, just before the run ends.
    std::vector<std::uint32_t> taken_before;
    HeadlessSetup setup;
    // The hook gets its state only through before_key_context, so the lambda captures nothing and
    // casts the context back to the vector.
    setup.before_key = [](void* context) {
        static_cast<std::vector<std::uint32_t>*>(context)->push_back(headless_stats().keys_taken);
    };
    setup.before_key_context = &taken_before;
    headless_reset(setup);
    ASSERT_TRUE(headless_push_keys("a <Up>"));
    const HeadlessResult r = headless_run([&] {
        for (;;) {
            if (const Key k = read_key(*c); k.exit) return k.exit;
        }
    });
    EXPECT_EQ(r.end, RunEnd::keys_exhausted);
    // a and <Up> make up three taken codes, with the hook called before each take. It runs once
    // more with 3 when the queue is empty, just before the run ends.
    EXPECT_EQ(taken_before, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(key_available(*c));  // the hook is only called when a key is taken
    EXPECT_EQ(taken_before.size(), 4u);
}

// The virtual clock is the time the reader takes: a wait that a waiting key
// ends lets none pass, so the reader's own pauses still last as written.
TEST_F(ConsoleTest, AWaitForOutputEndedByAKeyTakesNoTime) {
    // <Ms:100> queues a pause of 100 ms of virtual time before b. The first wait returns at once
    // because a is waiting, so the clock stays at 0. After a is read, two 60 ms waits pass 120 ms,
    // and only the second one passes the 100 ms pause and makes b available.
    ASSERT_TRUE(headless_push_keys("a <Ms:100> b"));
    wait_key_or_output(*c, WaitHandle{}, 500);
    EXPECT_EQ(headless_stats().clock_ms, 0u);
    EXPECT_EQ(read_key(*c).code, 'a');
    EXPECT_FALSE(key_available(*c));
    wait_key_or_output(*c, WaitHandle{}, 60);
    EXPECT_FALSE(key_available(*c)) << "the pause of 100 ms is not over after 60";
    wait_key_or_output(*c, WaitHandle{}, 60);
    EXPECT_TRUE(key_available(*c));
    EXPECT_EQ(headless_stats().clock_ms, 120u);
}

}  // namespace
}  // namespace pellix
