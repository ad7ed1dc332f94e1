// Every terminal description installed (ncurses-base and ncurses-term),
// through the screen writer: the first frame, a line scrolled, a page, the
// Find prompt and the way out. No delay of the database ($<...>) may reach the
// terminal, and where libvterm can stand in for the terminal (emulation_gap),
// its screen must show the cells.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"
#include "tests/support/terminfo_walk.h"
#include "tests/support/vterm_check.h"

namespace pellix::test {
namespace {

std::set<std::string> installed_names() {
    std::set<std::string> names;
    for (const auto& [name, path] : installed_entries())
        names.insert(name);
    return names;
}

// What the writer reads of a description: equal keys, equal bytes.
std::string writer_key(const TerminalDescription& d) {
    std::string key(reinterpret_cast<const char*>(d.start), sizeof d.start);
    key.append(d.text, d.text_used);
    key += std::to_string(d.colours);
    key += d.bce ? 'b' : '-';
    key += d.am ? 'a' : '-';
    key += d.xenl ? 'x' : '-';
    return key;
}

TEST(EveryTerminal, NoDelayIsSentAndEmulatedScreensShowTheCells) {
    const std::set<std::string> names = installed_names();
    // ncurses-term brings a few thousand; without it most are not tested.
    ASSERT_GT(names.size(), 2000u) << "install ncurses-term (tools/install-deps.sh)";

    std::map<std::string, std::vector<std::string>> descriptions;  // key: its names
    std::map<std::string, std::unique_ptr<TerminalDescription>> loaded;
    for (const std::string& name : names) {
        auto d = std::make_unique<TerminalDescription>();
        const DescriptionStatus status = load_description(name.c_str(), TerminfoPlaces{}, *d);
        // A printer or a dumb terminal cannot place the cursor; a few
        // descriptions have strings longer than the writer keeps.
        EXPECT_TRUE(status == DescriptionStatus::ok ||
                    status == DescriptionStatus::no_cursor_address ||
                    status == DescriptionStatus::too_large)
            << name << ": " << status_text(status);
        if (status != DescriptionStatus::ok) continue;
        const std::string key = writer_key(*d);
        descriptions[key].push_back(name);
        if (loaded.count(key) == 0) loaded[key] = std::move(d);
    }

    std::set<std::string> emulated;  // names compared in libvterm, in both modes
    std::vector<std::string> faults;
    int compared = 0;
    for (const auto& [key, its_names] : descriptions) {
        const TerminalDescription& d = *loaded[key];
        const std::string& name = its_names.front();
        bool both = true;
        for (const bool utf8 : {true, false}) {
            const bool emulate = emulation_gap(d, utf8).empty();
            const EverydayResult r = play_everyday_updates(d, utf8, emulate);
            const std::string mode = utf8 ? " UTF-8: " : " 8-bit: ";
            const std::size_t delay = r.bytes.find("$<");
            if (delay != std::string::npos)
                faults.push_back(name + mode + "sends " + visible(r.bytes.substr(delay, 8)));
            if (!r.mismatch.empty()) faults.push_back(name + mode + r.mismatch);
            both = both && emulate;
            compared += emulate ? 1 : 0;
        }
        if (both) emulated.insert(its_names.begin(), its_names.end());
    }
    std::string first_faults;
    for (std::size_t i = 0; i < faults.size() && i < 12; ++i)
        first_faults += "\n  " + faults[i];
    EXPECT_EQ(faults.size(), 0u) << "of " << descriptions.size()
                                 << " descriptions:" << first_faults;
    // The criterion must keep the terminals people use.
    for (const char* name :
         {"vt100", "vt102", "vt220", "xterm", "xterm-256color", "linux", "screen",
          "screen-256color", "tmux-256color", "rxvt", "putty", "st", "konsole"})
        EXPECT_EQ(emulated.count(name), 1u) << name << " was not compared in libvterm";
    EXPECT_GT(compared, 400) << "runs compared in libvterm";
    RecordProperty("names", static_cast<int>(names.size()));
    RecordProperty("descriptions", static_cast<int>(descriptions.size()));
    RecordProperty("runs_compared", compared);
}

}  // namespace
}  // namespace pellix::test
