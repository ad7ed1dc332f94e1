// The built-in terminal table against the database it was made from: each
// of its terminals must load exactly as the database route loads it, and the table's
// maker must give the same bytes whatever the builder's own terminfo holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/terminal/builtin_terminals.h"
#include "console/terminal/terminal_description.h"

namespace pellix::test {
namespace {

namespace fs = std::filesystem;

// The two descriptions are allocated once and refilled for each terminal in the table; the status,
// the name, every capability's presence and bytes, and the fields drawn from flags and numbers
// must all match the database load with default places.
TEST(TerminalTable, EveryTerminalLoadsAsFromTheDatabase) {
    auto built_in = std::make_unique<TerminalDescription>();
    auto read = std::make_unique<TerminalDescription>();
    for (int i = 0; i < builtin_terminal_count; ++i) {
        const char* name = builtin_name(builtin_terminals[i]);
        SCOPED_TRACE(name);
        const DescriptionStatus from_table = load_builtin_description(name, *built_in);
        EXPECT_EQ(from_table, load_description(name, TerminfoPlaces{}, *read));
        EXPECT_STREQ(built_in->name, read->name);
        for (int c = 0; c < cap_count; ++c) {
            const auto cap = static_cast<Cap>(c);
            EXPECT_EQ(has(*built_in, cap), has(*read, cap)) << cap_name(cap);
            // Built with the stored length, so bytes after an embedded NUL are compared too.
            EXPECT_EQ(std::string(capability(*built_in, cap), capability_length(*built_in, cap)),
                      std::string(capability(*read, cap), capability_length(*read, cap)))
                << cap_name(cap);
        }
        EXPECT_EQ(built_in->colours, read->colours);
        EXPECT_EQ(built_in->bce, read->bce);
        EXPECT_EQ(built_in->am, read->am);
        EXPECT_EQ(built_in->xenl, read->xenl);
        EXPECT_EQ(built_in->meta_key, read->meta_key);
        EXPECT_EQ(built_in->mouse, read->mouse);
        EXPECT_EQ(built_in->xterm_like, read->xterm_like);
    }
}

TEST(TerminalTable, HoldsTheCommonTerminalsInOrder) {
    // ncurses-base's, there on every Debian machine.
    for (const char* name :
         {"ansi", "dumb", "linux", "rxvt", "screen", "screen-256color", "tmux", "tmux-256color",
          "vt100", "vt102", "vt220", "xterm", "xterm-256color", "xterm-color"})
        EXPECT_NE(find_builtin_terminal(name), nullptr) << name;
    // ncurses-term's, which the test command installs.
    for (const char* name : {"putty", "st-256color", "konsole", "gnome-256color", "alacritty"})
        EXPECT_NE(find_builtin_terminal(name), nullptr) << name;
    // Each name must be strictly less than the next by strcmp, which proves both sorted order and
    // that no name appears twice.
    for (int i = 1; i < builtin_terminal_count; ++i)
        EXPECT_LT(
            std::strcmp(builtin_name(builtin_terminals[i - 1]), builtin_name(builtin_terminals[i])),
            0)
            << builtin_name(builtin_terminals[i]);
    // Lookup takes whole names only: one character short, one too many, and the empty name all
    // miss.
    EXPECT_EQ(find_builtin_terminal("xterm-256colo"), nullptr);
    EXPECT_EQ(find_builtin_terminal("xterm-256colorx"), nullptr);
    EXPECT_EQ(find_builtin_terminal(""), nullptr);
}

// Reads the file whole in binary; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the table's maker with HOME and TERMINFO set to home; true if it
// succeeded.
bool make_table(const fs::path& home, const fs::path& out) {
    // The environment assignments apply to this one command only; the name list holds an unknown
    // terminal and linux twice, so the maker must drop the one and keep a single copy of the
    // other.
    const std::string command = "HOME='" + home.string() + "' TERMINFO='" + home.string() +
                                "/.terminfo' '" PELLIX_MAKE_TERMINAL_TABLE "' '" + out.string() +
                                "' xterm-256color linux pellix-not-a-terminal vt100 linux";
    return std::system(command.c_str()) == 0;
}

TEST(TerminalTable, TheMakerGivesTheSameBytesWhateverTheBuildersTerminfo) {
    // mkdtemp fills in the XXXXXX of this writable buffer, so afterwards it holds the created
    // folder's path.
    char pattern[] = "/tmp/pellix-table-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    const fs::path home = folder / "home";
    fs::create_directories(home);
    // The first table is made while the home holds no terminfo of its own.
    ASSERT_TRUE(make_table(home, folder / "first.cpp"));
    // The builder's own xterm-256color, which the system's must win over.
    std::ofstream(folder / "own.src") << "xterm-256color|a builder's own,\n"
                                         "\tcols#80, lines#24, colors#8,\n"
                                         "\tcup=\\E[%p1%d;%p2%dfOWN,\n";
    // tic -x compiles the source, extended capabilities included, into the home's .terminfo, the
    // folder that make_table names as TERMINFO.
    const std::string tic = "tic -x -o '" + (home / ".terminfo").string() + "' '" +
                            (folder / "own.src").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(tic.c_str()), 0);
    ASSERT_TRUE(make_table(home, folder / "second.cpp"));
    const std::string first = contents(folder / "first.cpp");
    EXPECT_EQ(first, contents(folder / "second.cpp"));
    // Nothing of the builder's entry, the temporary path or the unknown name may reach the output.
    EXPECT_EQ(first.find("OWN"), std::string::npos);
    EXPECT_EQ(first.find(folder.string()), std::string::npos);
    EXPECT_EQ(first.find("pellix-not-a-terminal"), std::string::npos);
    // Three terminals, sorted, each once.
    const std::size_t linux_at = first.find("// linux\n");
    const std::size_t vt100_at = first.find("// vt100\n");
    const std::size_t xterm_at = first.find("// xterm-256color\n");
    // If linux or vt100 were missing, its position would be npos, the largest size_t, so one of
    // the first two comparisons fails; only xterm needs its own check.
    EXPECT_TRUE(linux_at < vt100_at && vt100_at < xterm_at && xterm_at != std::string::npos)
        << first;
    // Searching again from just past the first hit finds no second linux block, so the repeated
    // name gave one entry.
    EXPECT_EQ(first.find("// linux\n", linux_at + 1), std::string::npos);
    // Five names were given; dropping the unknown one and the repeat leaves three.
    EXPECT_NE(first.find("builtin_terminal_count = 3;"), std::string::npos);
    // A name the database lacks entirely is an error, not an empty table.
    EXPECT_NE(std::system(("'" PELLIX_MAKE_TERMINAL_TABLE "' '" + (folder / "none.cpp").string() +
                           "' pellix-not-a-terminal 2>/dev/null")
                              .c_str()),
              0);
    // A failed run leaves no output file behind.
    EXPECT_FALSE(fs::exists(folder / "none.cpp"));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace pellix::test
