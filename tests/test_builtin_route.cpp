// What only a program with built-in terminal descriptions does: a TERM the
// table lacks is told with the names to try, and no terminfo file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console/terminal/terminal_description.h"

namespace pellix::test {
namespace {

TEST(BuiltinRoute, AnUnknownTerminalIsToldWithTypesThatWork) {
    auto d = std::make_unique<TerminalDescription>();
    ASSERT_EQ(load_description("pellix-no-such-terminal", *d), DescriptionStatus::not_built_in);
    const std::string text = status_text(DescriptionStatus::not_built_in);
    EXPECT_NE(text, status_text(DescriptionStatus::unknown_terminal));
    EXPECT_NE(text.find("built-in"), std::string::npos) << text;
    // Every name the message offers is one this program has.
    const std::size_t open = text.find("such as ");
    const std::size_t close = text.find(')', open);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << text;
    std::string list = text.substr(open + 8, close - open - 8);
    int offered = 0;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find_first_of(", ", at);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == "or") continue;
        EXPECT_EQ(load_description(name.c_str(), *d), DescriptionStatus::ok) << name;
        ++offered;
    }
    EXPECT_GE(offered, 3) << text;
}

TEST(BuiltinRoute, TerminfoFoldersAreNotRead) {
    // xterm-mono is in the database, not in the table.
    const char* folder = "/lib/terminfo";
    ASSERT_TRUE(std::filesystem::exists(std::string(folder) + "/x/xterm-mono"))
        << "ncurses-base has it";
    auto d = std::make_unique<TerminalDescription>();
    for (const TerminfoPlaces places :
         {TerminfoPlaces{folder, nullptr, nullptr}, TerminfoPlaces{nullptr, nullptr, folder}})
        EXPECT_EQ(load_description("xterm-mono", places, *d), DescriptionStatus::not_built_in);
    EXPECT_EQ(load_description("xterm-256color", TerminfoPlaces{"/nowhere", nullptr, nullptr}, *d),
              DescriptionStatus::ok);
}

}  // namespace
}  // namespace pellix::test
