#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/headless/headless.h"
#include "console/prompts.h"
#include "tests/console_helpers.h"

namespace pellix {
namespace {

using test::row_text;

class PromptTest : public test::ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        write_at(*c, 1, 25, 0x0A, repeat_char('=', 80));  // stands for the command bar
    }
    CommandBarRepaint counting_repaint() {
        return CommandBarRepaint{[](void* n) { ++*static_cast<int*>(n); }, &repaints};
    }
    int repaints = 0;
};

TEST_F(PromptTest, FlashMessageOverTheCommandBar) {
    const Attribute before = c->console_attr;
    flash_message(*c, "File not found", counting_repaint());
    EXPECT_EQ(headless_stats().clock_ms, 2000u);
    EXPECT_EQ(repaints, 1);
    const std::string shown = headless_row_at_last_delay(25);
    EXPECT_EQ(shown, "File not found " + std::string(65, '='));
    EXPECT_EQ(cell_at(*c, 15, 25), (Cell{' ', 0xF0}));
    EXPECT_EQ(cell_at(*c, 16, 25), (Cell{'=', 0x0A}));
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
        repaints = 0;
        ASSERT_TRUE(headless_push_keys(k.keys));
        bool answer = !k.answer;
        const HeadlessResult r = headless_run(
            [&] { answer = ask_yes_no(*c, "Pause after each page", counting_repaint()); });
        EXPECT_EQ(r.end, RunEnd::exited);
        EXPECT_EQ(answer, k.answer);
        EXPECT_EQ(repaints, 1);
        EXPECT_EQ(headless_keys_left(), k.left);
    }
}

TEST_F(PromptTest, YesNoQuestionCells) {
    ASSERT_TRUE(headless_push_keys("x"));
    const HeadlessResult r =
        headless_run([&] { ask_yes_no(*c, "Pause after each page", counting_repaint()); });
    EXPECT_EQ(r.end, RunEnd::keys_exhausted);  // still waiting: the question is up
    EXPECT_EQ(row_text(*c, 25), "Pause after each page ? (Y/N) " + std::string(50, '='));
    EXPECT_EQ(cell_at(*c, 30, 25).attr, 0x1E);
    EXPECT_EQ(cell_at(*c, 31, 25).attr, 0x0A);
    EXPECT_EQ(repaints, 0);
}

}  // namespace
}  // namespace pellix
