// Where terminal descriptions are looked for: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS, the system folders, in that order; a folder that cannot be
// read is passed over, not the end of the search.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/terminal/terminal_description.h"

namespace pellix::test {
namespace {

namespace fs = std::filesystem;

// Flattens the search order into whole paths: each folder is its text cut to its length, then its
// suffix, so a home of /home/a comes out as /home/a/.terminfo, as the cases below expect.
std::vector<std::string> folders_of(const TerminfoPlaces& places) {
    const SearchFolders found = terminfo_search_order(places);
    std::vector<std::string> paths;
    for (int i = 0; i < found.count; ++i)
        paths.push_back(std::string(found.folder[i].text, found.folder[i].length) +
                        found.folder[i].suffix);
    return paths;
}

TEST(TerminfoSearch, FoldersComeInTheirOrder) {
    const std::vector<std::string> system = {"/etc/terminfo",
                                             "/lib/terminfo",
                                             "/usr/share/terminfo",
                                             "/usr/lib/terminfo",
                                             "/usr/local/share/terminfo",
                                             "/usr/local/lib/terminfo"};
    using Folders = std::vector<std::string>;
    const auto cat = [](std::initializer_list<Folders> parts) {
        Folders all;
        for (const Folders& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Each case pairs the three places (TERMINFO, HOME, TERMINFO_DIRS) with the folders expected.
    // The system folders always close the list, so ":/y:" gives system, /y, system for its three
    // parts and then system once more.
    struct Case {
        TerminfoPlaces places;
        Folders folders;
    } const cases[] = {
        {{}, system},
        {{"", "", ""}, system},  // empty is unset
        {{"/t", "/home/a", "/x:/y"}, cat({{"/t", "/home/a/.terminfo", "/x", "/y"}, system})},
        {{nullptr, "/home/a", nullptr}, cat({{"/home/a/.terminfo"}, system})},
        {{"/t", nullptr, nullptr}, cat({{"/t"}, system})},
        // An empty part of TERMINFO_DIRS stands for the system folders there.
        {{nullptr, nullptr, "/x::/y"}, cat({{"/x"}, system, {"/y"}, system})},
        {{nullptr, nullptr, ":/y:"}, cat({system, {"/y"}, system, system})},
    };
    for (const Case& c : cases) {
        // Prints nullptr as "(unset)" so a failure tells an unset place from an empty one.
        const auto text = [](const char* s) { return s == nullptr ? "(unset)" : s; };
        EXPECT_EQ(folders_of(c.places), c.folders)
            << text(c.places.terminfo) << " " << text(c.places.home) << " "
            << text(c.places.terminfo_dirs);
    }
    // However long TERMINFO_DIRS is, the system folders keep their place.
    std::string many;
    // Every part ends in a colon, so the last part is empty as well. That gives 101 parts, more
    // than the capacity can hold.
    for (int i = 0; i < 100; ++i)
        many += "/d" + std::to_string(i) + ":";
    const std::vector<std::string> got = folders_of({nullptr, nullptr, many.c_str()});
    ASSERT_LE(got.size(), static_cast<std::size_t>(SearchFolders::capacity));
    // The list is cut before the system folders, not through them: the last six are still the
    // system folders in their usual order.
    EXPECT_EQ(std::vector<std::string>(got.end() - 6, got.end()), system);
}

// A temporary folder, removed with what it holds.
struct TempFolder {
    fs::path path;
    // mkdtemp replaces the XXXXXX in place, giving a fresh folder that only its owner may enter.
    TempFolder() {
        char pattern[] = "/tmp/pellix-terminfo-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        // Gives the owner full rights on "locked" again before removal. The error_code forms keep
        // a failure in the destructor from throwing.
        fs::permissions(path / "locked", fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

// A terminal of our own, compiled by tic into folder (letter folders, as tic
// makes them on Linux).
bool compile_entry(const fs::path& folder) {
    // The source goes beside the output folder, not into it, so the folder holds only what tic
    // writes.
    const fs::path source = folder.parent_path() / "pellix-probe.src";
    // sgr0 has a value no system entry is expected to use; the loading test checks it to prove the
    // entry came from this file.
    std::ofstream(source) << "pellix-probe|a terminal only this test knows,\n"
                             "\tcols#80, lines#25, colors#8,\n"
                             "\tcup=\\E[%i%p1%d;%p2%dH, el=\\E[K, sgr0=\\E[0;77m,\n";
    const std::string command =
        "tic -x -o '" + folder.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    // Exit status 0 alone is not enough: the compiled entry must also sit under its letter folder
    // "p".
    return std::system(command.c_str()) == 0 && fs::exists(folder / "p" / "pellix-probe");
}

// What load_description gives, in a child process running as nobody when this
// one is root (permission bits do not stop root). -1: could not try.
int load_as_nobody(const char* name, const TerminfoPlaces& places) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        // Only root changes user; any other user is already held back by permission bits.
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
            const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
            // Groups and gid must be dropped before setuid, since after it the process may no
            // longer change them. Exit code 100 reports that the switch failed.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(100);
        }
        auto d = std::make_unique<TerminalDescription>();
        // The load status becomes the child's exit code. _exit ends the child without running the
        // parent's exit handlers or destructors a second time.
        _exit(static_cast<int>(load_description(name, places, *d)));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    // 100 means the child could not become nobody, so it counts as "could not try" and not as a
    // status.
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

// Each case is a place that is no readable folder; loading xterm must still reach the system
// folders behind it.
TEST(TerminfoSearch, FoldersThatCannotBeReadArePassedOver) {
    TempFolder tmp;
    const fs::path root = tmp.path;
    fs::create_directories(root / "private");
    ASSERT_TRUE(compile_entry(root / "private")) << "tic could not compile the probe terminal";
    // The same entry where its first letter is written in hex (70 is 'p').
    fs::create_directories(root / "hex" / "70");
    fs::copy_file(root / "private" / "p" / "pellix-probe", root / "hex" / "70" / "pellix-probe");

    // Homes whose .terminfo is no folder to read.
    fs::create_directories(root / "home-file");
    std::ofstream(root / "home-file" / ".terminfo") << "not a folder\n";
    fs::create_directories(root / "home-dangling");
    fs::create_symlink(root / "nowhere", root / "home-dangling" / ".terminfo");
    fs::create_directories(root / "home-loop");
    // A symlink pointing at itself, so any attempt to follow it loops.
    fs::create_symlink(root / "home-loop" / ".terminfo", root / "home-loop" / ".terminfo");
    // A .terminfo folder that exists and holds only an empty letter folder "x", so xterm is not in
    // it.
    fs::create_directories(root / "home-empty" / ".terminfo" / "x");
    // Here the letter folder "x", where xterm would be looked for, is a plain file.
    fs::create_directories(root / "home-letter-file" / ".terminfo");
    std::ofstream(root / "home-letter-file" / ".terminfo" / "x") << "not a folder\n";
    const std::string file = (root / "home-file").string();
    const std::string dangling = (root / "home-dangling").string();
    const std::string loop = (root / "home-loop").string();
    const std::string empty = (root / "home-empty").string();
    const std::string letter_file = (root / "home-letter-file").string();
    const std::string priv = (root / "private").string();
    const std::string hex = (root / "hex").string();
    // TERMINFO_DIRS lists a file first, so the search must go on past it to reach the private
    // folder.
    const std::string file_then_private = (root / "home-file" / ".terminfo").string() + ":" + priv;

    struct Case {
        const char* what;
        const char* name;
        TerminfoPlaces places;
        DescriptionStatus status;
    } const cases[] = {
        {"a .terminfo that is a file",
         "xterm",
         {nullptr, file.c_str(), nullptr},
         DescriptionStatus::ok},
        {"a dangling .terminfo",
         "xterm",
         {nullptr, dangling.c_str(), nullptr},
         DescriptionStatus::ok},
        {"a .terminfo that loops",
         "xterm",
         {nullptr, loop.c_str(), nullptr},
         DescriptionStatus::ok},
        {"a .terminfo without the entry",
         "xterm",
         {nullptr, empty.c_str(), nullptr},
         DescriptionStatus::ok},
        {"a letter folder that is a file",
         "xterm",
         {nullptr, letter_file.c_str(), nullptr},
         DescriptionStatus::ok},
        {"TERMINFO that is a file",
         "xterm",
         {file.c_str(), nullptr, nullptr},
         DescriptionStatus::ok},
        {"a private folder in TERMINFO",
         "pellix-probe",
         {priv.c_str(), file.c_str(), nullptr},
         DescriptionStatus::ok},
        {"letters in hex", "pellix-probe", {hex.c_str(), nullptr, nullptr}, DescriptionStatus::ok},
        {"TERMINFO_DIRS past a file",
         "pellix-probe",
         {nullptr, loop.c_str(), file_then_private.c_str()},
         DescriptionStatus::ok},
        {"only in a folder not searched",
         "pellix-probe",
         {nullptr, empty.c_str(), nullptr},
         DescriptionStatus::unknown_terminal},
        {"a name with a slash",
         "p/../x/xterm",
         {priv.c_str(), nullptr, nullptr},
         DescriptionStatus::unknown_terminal},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<TerminalDescription>();
        EXPECT_EQ(load_description(c.name, c.places, *d), c.status) << c.what;
        // A case expected to fail has no description to inspect.
        if (c.status != DescriptionStatus::ok) continue;
        EXPECT_STREQ(d->name, c.name) << c.what;
        // Only the probe's sgr0 shows that the private entry was read and not a system entry of
        // the same name.
        if (std::string(c.name) == "pellix-probe") {
            EXPECT_STREQ(capability(*d, Cap::sgr0), "\033[0;77m") << c.what;
        }
    }

    // A home folder another user may not enter, as with HOME=/root.
    fs::create_directories(root / "locked" / ".terminfo" / "x");
    // Only the owner may enter "locked", so nobody is refused at this folder.
    fs::permissions(root / "locked", fs::perms::owner_all);
    // The temporary root gets execute rights for group and others so nobody can reach "locked".
    // The refusal then comes from "locked" itself, not from the folder above it.
    fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    const std::string locked = (root / "locked").string();
    const int status = load_as_nobody("xterm", {nullptr, locked.c_str(), nullptr});
    if (status < 0) GTEST_SKIP() << "cannot run as another user here";
    EXPECT_EQ(status, static_cast<int>(DescriptionStatus::ok)) << "a home that cannot be entered";
}

}  // namespace
}  // namespace pellix::test
