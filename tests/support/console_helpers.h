// Small helpers for tests that drive the console directly.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "console/headless/headless.h"

namespace pellix::test {

// A row's characters as text (code page 437 bytes as they are).
inline std::string row_text(const Console& c, int row) {
    std::string s;
    for (int col = 1; col <= screen_columns; ++col)
        s.push_back(static_cast<char>(cell_at(c, col, row).ch));
    return s;
}

// A fresh console in 80x25 text mode on the headless back end.
class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        headless_reset();
        c = std::make_unique<Console>();
        ASSERT_FALSE(console_start(*c));
        screen_init(*c);
        cursor_init(*c);
        text_mode_80x25(*c);
    }
    std::unique_ptr<Console> c;
};

}  // namespace pellix::test
