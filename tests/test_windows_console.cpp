// The Windows console back end's decisions, which need no console: the key
// table, and what an update writes (held to the cells a console would show).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "console/headless/key_notation.h"
#include "console/keys.h"
#include "console/windows/windows_keys.h"
#include "console/windows/windows_screen.h"

namespace pellix {
namespace {

constexpr std::uint32_t alt = win_left_alt, ctrl = win_left_ctrl, shift = win_shift;

struct KeyCase {
    std::uint16_t vk;
    char16_t ch;
    std::uint32_t modifiers;
    const char* expected;  // a key of the test notation, a character, or "" for none
};

// What the console reports for each key, and the code the viewer must get.
const KeyCase key_cases[] = {
    {0x26, 0, 0, "Up"},
    {0x28, 0, 0, "Down"},
    {0x25, 0, 0, "Left"},
    {0x27, 0, 0, "Right"},
    {0x21, 0, 0, "PgUp"},
    {0x22, 0, 0, "PgDn"},
    {0x21, 0, ctrl, "Ctrl-PgUp"},
    {0x22, 0, win_right_ctrl, "Ctrl-PgDn"},
    {0x24, 0, 0, "Home"},
    {0x23, 0, 0, "End"},
    {0x2D, 0, 0, "Ins"},
    {0x2E, 0, 0, "Del"},
    {0x70, 0, 0, "F1"},
    {0x72, 0, shift, "Shift-F3"},
    {0x70, 0, alt, "Alt-F1"},
    {0x79, 0, ctrl, "Ctrl-F10"},
    {'1', u'1', alt, "Alt-1"},
    {'9', u'9', win_right_alt, "Alt-9"},
    {'0', u'0', alt, "Alt-0"},
    // By the key: Alt with a digit types another character on some layouts.
    {'1', u'&', alt, "Alt-1"},
    {'H', u'h', alt, "F1"},
    {'D', u'd', alt, "Alt-D"},
    {0x1B, 0x1B, 0, "Esc"},
    {0x0D, u'\r', 0, "Enter"},
    {0x08, 8, 0, "BS"},
    {0x09, u'\t', 0, "Tab"},
    {0x20, u' ', 0, " "},
    {'F', u'f', 0, "f"},
    {'F', u'F', shift, "F"},
    {'7', u'7', 0, "7"},
    {0xDE, u'\u00e9', 0, "\x82"},            // é is byte 0x82
    {'Q', u'@', ctrl | win_right_alt, "@"},  // AltGr
    // Nothing for the viewer: a lone modifier, Ctrl with another letter,
    // a character code page 437 lacks, a glyph of a control byte.
    {0x10, 0, shift, ""},
    {'X', 24, ctrl, ""},
    {0x45, u'\u20ac', 0, ""},
    {0x41, u'\u263a', 0, ""},
    {0x1B, 0x1B, alt, ""},
};

TEST(WindowsKeys, EachKeyGivesThePcCode) {
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(c.expected);
        const WinKey k = windows_key(WinKeyEvent{true, c.vk, c.ch, c.modifiers});
        const std::string_view want = c.expected;
        if (want.empty()) {
            EXPECT_FALSE(k.known);
            continue;
        }
        ASSERT_TRUE(k.known);
        EXPECT_FALSE(k.is_break);
        if (want.size() == 1) {
            EXPECT_FALSE(k.extended);
            EXPECT_EQ(k.code, static_cast<std::uint8_t>(want[0]));
            continue;
        }
        const NamedKey* named = std::find_if(std::begin(named_keys), std::end(named_keys),
                                             [&](const NamedKey& n) { return n.name == want; });
        ASSERT_NE(named, std::end(named_keys));
        EXPECT_EQ(k.extended, named->extended);
        EXPECT_EQ(k.code, named->code);
    }
}

// The wheel moves lines as Up and Down do, the system's lines a notch.
TEST(WindowsKeys, TheWheelIsUpAndDown) {
    struct Case {
        int distance;
        unsigned lines_per_notch;
        std::uint8_t code;
        int count;
    } const cases[] = {
        {120, 3, 72, 3}, {-120, 3, 80, 3}, {-240, 1, 80, 2}, {40, 3, 72, 1}, {0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        const auto state = static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.distance)) << 16;
        const WheelKeys w = wheel_keys(state, c.lines_per_notch);
        EXPECT_EQ(w.count, c.count) << c.distance;
        if (c.count == 0) continue;
        EXPECT_TRUE(w.key.known && w.key.extended) << c.distance;
        EXPECT_EQ(w.key.code, c.code) << c.distance;
    }
}

TEST(WindowsKeys, CtrlCIsTheBreakRequestAndReleasesAreNoKeys) {
    for (const std::uint32_t m : {win_left_ctrl, win_right_ctrl, win_left_ctrl | win_shift}) {
        const WinKey k = windows_key(WinKeyEvent{true, 'C', 3, m});
        EXPECT_TRUE(k.known && k.is_break && !k.extended);
        EXPECT_EQ(k.code, key_break);
    }
    EXPECT_FALSE(windows_key(WinKeyEvent{false, 0x22, 0, 0}).known);
    EXPECT_FALSE(windows_key(WinKeyEvent{false, 'C', 3, ctrl}).known);
}

// A screen whose rows are told apart by their text.
void fill(Cell* cells, char first) {
    for (int row = 0; row < screen_rows; ++row) {
        for (int col = 0; col < screen_columns; ++col)
            cells[row * screen_columns + col] =
                Cell{static_cast<std::uint8_t>(first + (row + col) % 26), 0x1F};
    }
}

TEST(WindowsScreen, ALineMoveIsOneScrollAndWritesOneRowAndTheDigits) {
    static Cell shown[screen_cells], now[screen_cells];
    fill(shown, 'a');
    // The text rows 2..24 move up one; a new row 24 comes, and the status
    // row's line number changes.
    std::copy_n(shown, screen_cells, now);
    std::copy_n(shown + 2 * screen_columns, 22 * screen_columns, now + screen_columns);
    // The new row ends as the old one did: the scroll blanked it, so all of it is written.
    std::fill_n(now + 23 * screen_columns, 40, Cell{'N', 0x1F});
    now[24 * screen_columns + 70] = Cell{'9', 0x30};
    now[24 * screen_columns + 71] = Cell{'8', 0x30};

    const ScrollHint hint{2, 24, 1};
    ASSERT_TRUE(usable_scroll(hint));
    scroll_cells(shown, hint, scroll_fill);
    const ChangedCells changed = changed_cells(shown, now);
    ASSERT_EQ(changed.count, 2);
    EXPECT_EQ(changed.rects[0], (CellRect{0, 23, 79, 23}));
    EXPECT_EQ(changed.rects[1], (CellRect{70, 24, 71, 24}));
    // The rows the scroll moved are the ones the console now shows.
    EXPECT_TRUE(
        std::equal(shown + screen_columns, shown + 23 * screen_columns, now + screen_columns));

    // And down: Up moves rows 2..24 down one, a new row 2 comes.
    fill(shown, 'a');
    std::copy_n(shown, screen_cells, now);
    std::copy_n(shown + screen_columns, 22 * screen_columns, now + 2 * screen_columns);
    std::fill_n(now + screen_columns, screen_columns, Cell{'N', 0x1F});
    std::copy_n(shown + screen_columns + 50, 30, now + screen_columns + 50);
    scroll_cells(shown, ScrollHint{2, 24, -1}, scroll_fill);
    const ChangedCells up = changed_cells(shown, now);
    ASSERT_EQ(up.count, 1);
    EXPECT_EQ(up.rects[0], (CellRect{0, 1, 79, 1}));
}

TEST(WindowsScreen, ChangedRectanglesAreAsSmallAsTheChanges) {
    static Cell shown[screen_cells], now[screen_cells];
    fill(shown, 'a');
    std::copy_n(shown, screen_cells, now);
    EXPECT_EQ(changed_cells(shown, now).count, 0);
    now[4 * screen_columns + 9] = Cell{'x', 0x1F};
    now[4 * screen_columns + 11] = Cell{'x', 0x4E};  // the attribute alone counts too
    now[4 * screen_columns + 11].ch = shown[4 * screen_columns + 11].ch;
    // Two rows over the same columns: one write.
    now[10 * screen_columns + 3] = Cell{'y', 0x1F};
    now[11 * screen_columns + 3] = Cell{'y', 0x1F};
    const ChangedCells c = changed_cells(shown, now);
    ASSERT_EQ(c.count, 2);
    EXPECT_EQ(c.rects[0], (CellRect{9, 4, 11, 4}));
    EXPECT_EQ(c.rects[1], (CellRect{3, 10, 3, 11}));
}

TEST(WindowsScreen, ScrollHintsAConsoleCannotShowAreNotUsed) {
    const ScrollHint unusable[] = {{},           {2, 24, 0}, {2, 2, 1}, {2, 24, 23},
                                   {2, 24, -23}, {0, 24, 1}, {2, 26, 1}};
    for (const ScrollHint& h : unusable)
        EXPECT_FALSE(usable_scroll(h))
            << int{h.top} << ".." << int{h.bottom} << " " << int{h.lines};
    EXPECT_TRUE(usable_scroll(ScrollHint{2, 24, 22}));
}

TEST(WindowsScreen, CellsAndCursorAsTheConsoleTakesThem) {
    EXPECT_EQ(console_glyph(0), u' ');
    EXPECT_EQ(console_glyph('A'), u'A');
    EXPECT_EQ(console_glyph(0xC9), u'\u2554');  // ╔
    EXPECT_EQ(console_glyph(0x01), u'\u263a');
    // The attribute byte is the console's: bit 7 a bright background once
    // intensity is on; blink, which it cannot show, is dropped.
    EXPECT_EQ(console_attribute(0x9E, true), 0x9E);
    EXPECT_EQ(console_attribute(0x9E, false), 0x1E);
    EXPECT_EQ(console_attribute(0x4F, false), 0x4F);
    // Monochrome, as the terminal reads the byte under NO_COLOR: the
    // highlight (yellow) is bright, the status row reversed.
    struct Mono {
        Attribute attr;
        std::uint16_t shown;
    } const mono[] = {{0x07, 0x07}, {0x0E, 0x0F},   {0x70, 0x70}, {0x78, 0x70},
                      {0x00, 0x00}, {0x01, 0x8007}, {0x9F, 0x0F}, {0x1E, 0x0F}};
    for (const Mono& m : mono)
        EXPECT_EQ(console_attribute(m.attr, true, true), m.shown) << int{m.attr};
    EXPECT_EQ(cursor_percent(CursorShape{6, 7}), 25u);
    EXPECT_EQ(cursor_percent(CursorShape{0, 7}), 100u);
    EXPECT_EQ(cursor_percent(CursorShape{7, 7}), 12u);
}

TEST(WindowsScreen, SmallWindowsGetTheTerminalsNotice) {
    struct Case {
        int columns, rows;
        bool fits;
        int first_row;
    };
    const Case cases[] = {{80, 25, true, 1},
                          {120, 40, true, 1},
                          {80, 24, true, 2},
                          {79, 25, false, 1},
                          {80, 23, false, 2}};
    for (const Case& c : cases) {
        const ConsolePlace p = place_in_window(c.columns, c.rows);
        EXPECT_EQ(p.fits, c.fits) << c.columns << "x" << c.rows;
        if (p.fits) {
            EXPECT_EQ(p.first_row, c.first_row) << c.columns << "x" << c.rows;
        }
    }
    char notice[128];
    const std::size_t n = small_console_notice(79, 25, notice, sizeof notice);
    EXPECT_EQ(std::string(notice, n),
              "Please make the window at least 80 columns by 24 rows.\nThis window is 79 x 25.");
    EXPECT_EQ(small_console_notice(79, 25, notice, 10), 9u);
    EXPECT_EQ(std::strlen(notice), 9u);
}

// In a window of 24 rows the screen's row 2 is the window's top line: a
// rectangle's rows go where they show, and a line move stays inside the
// window (a console refuses a destination above its top line).
TEST(WindowsScreen, RowsAndMovesLandWhereTheWindowShowsThem) {
    struct WriteCase {
        CellRect rect;
        int first_row;
        WindowRows expected;
    };
    const WriteCase writes[] = {
        {{0, 0, 79, 24}, 1, {0, 0, 25}},  // the whole screen in 80x25
        {{0, 0, 79, 24}, 2, {1, 0, 24}},  // ... in 80x24: the title row stays out
        {{0, 0, 79, 0}, 2, {1, 0, 0}},    // the title row alone: nothing
        {{0, 23, 79, 24}, 2, {0, 22, 2}}, {{5, 1, 9, 1}, 2, {0, 0, 1}},
    };
    for (const WriteCase& c : writes) {
        const WindowRows got = rows_in_window(c.rect, c.first_row);
        EXPECT_EQ(got.skip, c.expected.skip) << int{c.rect.top} << " in " << c.first_row;
        EXPECT_EQ(got.top, c.expected.top) << int{c.rect.top} << " in " << c.first_row;
        EXPECT_EQ(got.rows, c.expected.rows) << int{c.rect.top} << " in " << c.first_row;
    }
    struct MoveCase {
        ScrollHint hint;
        int first_row;
        bool usable;
        int source_top, source_bottom, destination_top, band_top, band_bottom;
    };
    const MoveCase moves[] = {
        {{2, 24, 1}, 1, true, 2, 23, 1, 1, 23},   // Down in 80x25
        {{2, 24, 1}, 2, true, 1, 22, 0, 0, 22},   // Down in 80x24
        {{2, 24, -1}, 2, true, 0, 21, 1, 0, 22},  // Up in 80x24
        {{2, 24, 3}, 2, true, 3, 22, 0, 0, 22},
        {{1, 24, 1}, 2, false, 0, 0, 0, 0, 0},  // the band reaches above the window
    };
    for (const MoveCase& c : moves) {
        const WindowScroll got = scroll_in_window(c.hint, c.first_row);
        const std::string name =
            std::to_string(c.hint.lines) + " in " + std::to_string(c.first_row);
        EXPECT_EQ(got.usable, c.usable) << name;
        if (!c.usable) continue;
        EXPECT_EQ(got.source_top, c.source_top) << name;
        EXPECT_EQ(got.source_bottom, c.source_bottom) << name;
        EXPECT_EQ(got.destination_top, c.destination_top) << name;
        EXPECT_EQ(got.band_top, c.band_top) << name;
        EXPECT_EQ(got.band_bottom, c.band_bottom) << name;
        EXPECT_GE(got.destination_top, 0) << name;
    }
}

// Messages start with the program's name as it was started, as on Linux.
TEST(WindowsMessages, TheProgramIsNamedByItsBaseName) {
    struct Case {
        const char* command;
        const char* name;
    } const cases[] = {
        {"C:\\games\\manual-viewer.exe", "manual-viewer"},
        {"build/windows/tour-viewer.EXE", "tour-viewer"},
        {"D:form-viewer", "form-viewer"},
        {"my.exe.viewer", "my.exe.viewer"},
        {".exe", ".exe"},
        {"C:\\games\\", "viewer"},
        {nullptr, "viewer"},
        {"bad\x1b[2Jname.exe", "bad?[2Jname"},
    };
    for (const Case& c : cases) {
        char name[64];
        const std::size_t n = program_base_name(c.command, name, sizeof name);
        EXPECT_EQ(std::string(name, n), c.name) << (c.command ? c.command : "(none)");
        EXPECT_EQ(std::strlen(name), n);
    }
    char cut[5];
    EXPECT_EQ(program_base_name("manual-viewer.exe", cut, sizeof cut), 4u);
    EXPECT_STREQ(cut, "manu");
}

}  // namespace
}  // namespace pellix
