#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/headless/headless.h"
#include "page/prompts.h"
#include "tests/support/console_helpers.h"

namespace pellix {
namespace {

using test::row_text;

// Row 25 once the command bar is painted again; it leaves column 80 alone.
const std::string command_bar =
    std::string(17, ' ') + "<F>ind, <R>epeat, F1: Help, \x18/\x19,PgUp/Dn,Hm/End, Esc: quit L:  =";

class PromptTest : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        page.colours.status_attr = 0x0A;
        write_at(*c, 1, 25, 0x0A, repeat_char('=', 80));  // something the bar will cover
    }
    Page page;
};

TEST_F(PromptTest, FlashMessageOverTheCommandBar) {
    const Attribute before = c->console_attr;
    EXPECT_FALSE(flash_message(*c, page, "File not found"));
    EXPECT_EQ(headless_stats().clock_ms, 2000u);
    const std::string shown = headless_row_at_last_delay(25);
    EXPECT_EQ(shown, "File not found " + std::string(65, '='));
    EXPECT_EQ(headless_cell_at_last_delay(15, 25), (Cell{' ', 0xF0}));
    EXPECT_EQ(headless_cell_at_last_delay(16, 25), (Cell{'=', 0x0A}));
    EXPECT_EQ(row_text(*c, 25), command_bar);
    EXPECT_EQ(c->console_attr, before);
    EXPECT_EQ(headless_stats().keys_taken, 0u);
}

TEST_F(PromptTest, YesNoAnswers) {
    struct Case {
        const char* keys;
        bool answer;
        std::size_t left;  // keys still queued after the answer
    } const cases[] = {
        {"y", true, 0},          {"n", false, 0},
        {"Y x", true, 1},        {"<Esc> <Enter> a q N", false, 0},
        {"<Shift-F6>", true, 0},  // scan code 89 reads as 'Y'
        {"<Alt-2>", true, 0},     // scan code 121, a lower-case y
        {"<Alt-F7>", false, 0},   // scan code 110, a lower-case n
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keys);
        headless_reset();
        write_at(*c, 1, 25, 0x0A, repeat_char('=', 80));
        ASSERT_TRUE(headless_push_keys(k.keys));
        bool answer = !k.answer;
        const HeadlessResult r = headless_run([&] {
            const Answer a = ask_yes_no(*c, page, "Pause after each page");
            answer = a.yes;
            return a.exit;
        });
        EXPECT_EQ(r.end, RunEnd::exited);
        EXPECT_EQ(answer, k.answer);
        EXPECT_EQ(row_text(*c, 25), command_bar);
        EXPECT_EQ(headless_keys_left(), k.left);
    }
}

TEST_F(PromptTest, YesNoQuestionCells) {
    ASSERT_TRUE(headless_push_keys("x"));
    const HeadlessResult r =
        headless_run([&] { return ask_yes_no(*c, page, "Pause after each page").exit; });
    EXPECT_EQ(r.end, RunEnd::keys_exhausted);  // still waiting: the question is up
    // Not painted over yet: the question, and behind it what the row showed.
    EXPECT_EQ(row_text(*c, 25), "Pause after each page ? (Y/N) " + std::string(50, '='));
    EXPECT_EQ(cell_at(*c, 30, 25).attr, 0x1E);
    EXPECT_EQ(cell_at(*c, 31, 25).attr, 0x0A);
}

}  // namespace
}  // namespace pellix
