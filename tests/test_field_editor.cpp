/*
 * Drives edit_field through a headless console with queued keys and checks the text it returns,
 * whether it was accepted, and what it leaves on screen. Every edit goes through the fixture's
 * edit helper. The helper clears the headless state, queues the keys and runs one field edit
 * inside headless_run. It copies the entry's text and accepted flag out of the callback. The
 * FieldEditor member lives as long as the test, so its insert_mode carries from one edit into the
 * next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/field_editor.h"
#include "console/headless/headless.h"
#include "tests/support/console_helpers.h"

namespace pellix {
namespace {

// Attribute passed to every edit; KeyTable checks that the console is left in it once the field
// ends.
constexpr Attribute text_attr = 0x6F;

// Collects what one edit produced: the lambda fills text and accepted, and headless_run fills
// result.
struct EditRun {
    PString text;
    bool accepted = false;
    HeadlessResult result;
};

class FieldEditorTest : public test::ConsoleFixture {
protected:
    // Runs one field edit on row 25, starting at column 7 unless told otherwise. headless_reset
    // comes first so that no queued key or screen state from an earlier call leaks in. A failed
    // push is reported with the key string. The lambda hands entry.exit back to headless_run.
    EditRun edit(const char* initial, std::uint8_t width, const char* keys,
                 std::uint8_t column = 7) {
        EditRun r;
        headless_reset();
        EXPECT_TRUE(headless_push_keys(keys)) << keys;
        r.result = headless_run([&] {
            const FieldEntry entry = edit_field(*c, editor, column, 25, initial, width, text_attr);
            r.text = entry.text;
            r.accepted = entry.accepted;
            return entry.exit;
        });
        return r;
    }
    // Shared by all edits in one test, so a toggled insert_mode survives into the next field.
    FieldEditor editor;
};

TEST_F(FieldEditorTest, KeyTable) {
    // For "<Left> x" the cursor starts after the 7 letters of OUTFILE at column 7 + 7 = 14. Left
    // moves it to 13, and x is inserted there, giving "OUTFILxE" with the cursor back at 14.
    struct Case {
        const char* initial;
        std::uint8_t width;
        bool insert;
        const char* keys;
        const char* text;
        bool accepted;
        int cursor_column;  // absolute; the field starts at column 7
    } const cases[] = {
        {"OUTFILE", 28, true, "a <Enter>", "a", true, 8},
        {"OUTFILE", 28, true, "<Enter>", "OUTFILE", true, 14},
        {"OUTFILE", 28, true, "x y z <Esc>", "OUTFILE", false, 10},
        {"OUTFILE", 28, true, "<End> x <Enter>", "OUTFILEx", true, 15},
        {"OUTFILE", 28, true, "<Home> x <Enter>", "xOUTFILE", true, 8},
        {"OUTFILE", 28, true, "<Left> x <Enter>", "OUTFILxE", true, 14},
        {"OUTFILE", 28, true, "<Left> <BS> <Enter>", "OUTFIE", true, 12},
        {"OUTFILE", 28, true, "<BS> <Enter>", "OUTFIL", true, 13},
        {"OUTFILE", 28, true, "<Right> <Enter>", "OUTFILE", true, 14},
        {"OUTFILE", 28, true, "<Home> <Right> <Right> <Enter>", "OUTFILE", true, 9},
        {"OUTFILE", 28, true, "<Home> <Left> <Enter>", "OUTFILE", true, 7},
        {"OUTFILE", 28, true, "<Home> <Del> <Enter>", "UTFILE", true, 7},
        {"OUTFILE", 28, true, "<Del> <Enter>", "OUTFILE", true, 14},  // past the end
        {"OUTFILE", 28, true, "<Ins> <Home> a b <Enter>", "abTFILE", true, 9},
        {"OUTFILE", 28, false, "<End> a b <Enter>", "OUTFILEab", true, 16},
        // Keys outside the printable set are ignored, also as the first key.
        {"OUTFILE", 28, true, "~ <#127> <#200> <Tab> <Enter>", "OUTFILE", true, 14},
        {"OUTFILE", 28, true, "<F1> x <Enter>", "OUTFILEx", true, 15},
        // The five-cell page-length field.
        {"66", 5, true, "1 2 3 4 5 6 <Enter>", "12345", true, 11},
        {"66", 5, false, "1 2 3 4 5 6 <Enter>", "12346", true, 11},
        {"66", 5, true, "1 2 3 4 5 <BS> <Enter>", "1235", true, 10},
        {"66", 5, true, "1 2 <BS> <Enter>", "1", true, 8},
        {"12345", 5, true, "<End> <Enter>", "12345", true, 11},
        {"12345", 5, true, "<Home> <End> <Right> <Enter>", "12345", true, 11},
        // Esc restores the initial text after any edit; Esc and Enter as scan
        // codes of extended keys end the field too.
        {"abc", 28, true, "<Home> <Del> <Del> <Esc>", "abc", false, 7},
        {"abc", 28, true, "<F1> <#0> <#27>", "abc", false, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.initial) + " / " + k.keys);
        // Set from each row because the <Ins> row toggles the shared editor and would otherwise
        // change the rows after it.
        editor.insert_mode = k.insert;
        const EditRun r = edit(k.initial, k.width, k.keys);
        // Every row ends on Enter or Esc, so the run must exit on its own rather than run out of
        // keys.
        EXPECT_EQ(r.result.end, RunEnd::exited);
        EXPECT_EQ(r.text.view(), k.text);
        EXPECT_EQ(r.accepted, k.accepted);
        EXPECT_EQ(c->cursor_col, k.cursor_column);
        EXPECT_FALSE(cursor_visible(*c));
        EXPECT_EQ(c->console_attr, text_attr);
    }
}

TEST_F(FieldEditorTest, OpensShowingTheInitialText) {
    c->console_attr = 0x4E;
    // With no keys the run stops mid-edit, so the screen shows the field as it opens. The cells
    // are checked against 0x1F whatever console_attr was set to, and the cursor sits after the
    // text at 15 + 7 = 22.
    const EditRun r = edit("OUTFILE", 28, "", 15);
    EXPECT_EQ(r.result.end, RunEnd::keys_exhausted);  // still editing
    std::string row;
    for (int col = 15; col < 15 + 28; ++col)
        row.push_back(static_cast<char>(cell_at(*c, col, 25).ch));
    EXPECT_EQ(row, "OUTFILE" + std::string(21, ' '));
    for (int col = 15; col < 15 + 28; ++col)
        EXPECT_EQ(cell_at(*c, col, 25).attr, 0x1F) << col;
    EXPECT_EQ(cell_at(*c, 43, 25).attr, 0x07);  // nothing past the field
    EXPECT_EQ(c->cursor_col, 22);
    EXPECT_TRUE(cursor_visible(*c));

    // A single printable key replaces the whole initial text, so only 'a' remains, the old letters
    // are blanked, and the cursor is at 16.
    edit("OUTFILE", 28, "a", 15);
    EXPECT_EQ(cell_at(*c, 15, 25).ch, 'a');
    EXPECT_EQ(cell_at(*c, 16, 25).ch, ' ');
    EXPECT_EQ(cell_at(*c, 21, 25).ch, ' ');
    EXPECT_EQ(c->cursor_col, 16);
}

TEST_F(FieldEditorTest, AfterEscTheFieldStillShowsTheEdit) {
    // Esc restores the initial text in the result but does not repaint the field, so the typed 'x'
    // stays on screen.
    const EditRun r = edit("abc", 28, "x <Esc>");
    EXPECT_EQ(r.text.view(), "abc");
    EXPECT_EQ(cell_at(*c, 7, 25).ch, 'x');
    EXPECT_EQ(cell_at(*c, 8, 25).ch, ' ');
}

TEST_F(FieldEditorTest, InsertModeCarriesIntoTheNextField) {
    editor.insert_mode = true;
    // <Ins> turns insert mode off in the shared editor. The next field, with other text and
    // another column, then overwrites: Home and 7 over "66" give "76".
    edit("find me", 28, "<Ins> <Enter>");
    EXPECT_FALSE(editor.insert_mode);
    const EditRun r = edit("66", 5, "<Home> 7 <Enter>", 24);
    EXPECT_EQ(r.text.view(), "76");  // overwrite
}

}  // namespace
}  // namespace pellix
