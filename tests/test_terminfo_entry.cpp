// Our reader of compiled terminfo entries against unibilium's: every entry
// of the installed database in both number formats, every cut-off start of
// a few, and entries broken on purpose.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/terminal/terminal_description.h"
#include "console/terminal/terminfo_entry.h"
#include "tests/support/terminfo_walk.h"

extern "C" {
#include <unibilium.h>
}

namespace pellix::test {
namespace {

using Bytes = std::vector<unsigned char>;

// A path that cannot be opened gives an empty vector.
Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// unibilium brackets each kind of standard capability with begin_ and end_ markers, so the count
// between them is end - begin - 1 and index i is begin_ + 1 + i.
constexpr int flag_count = unibi_boolean_end_ - unibi_boolean_begin_ - 1;
constexpr int number_count = unibi_numeric_end_ - unibi_numeric_begin_ - 1;
constexpr int string_count = unibi_string_end_ - unibi_string_begin_ - 1;

// A null pointer prints as (absent), so a missing name or value never looks like an empty string.
std::string text(const char* s) {
    return s == nullptr ? "(absent)" : visible(s);
}
std::string text(const EntryString& s) {
    return s.text == nullptr ? "(absent)" : visible(std::string(s.text, s.length));
}

// What a reader saw of an entry, one line a capability that is there, in
// the file's order, so that two readers compare line by line.
std::vector<std::string> seen_by_unibilium(const unibi_term* t) {
    // A flag counts when unibi_get_bool is positive, a number when it is not negative, a string
    // when not null; extended capabilities are all listed with their values in index order,
    // whatever the value.
    std::vector<std::string> lines;
    for (int i = 0; i < flag_count; ++i) {
        if (unibi_get_bool(t, static_cast<unibi_boolean>(unibi_boolean_begin_ + 1 + i)) > 0)
            lines.push_back("flag " + std::to_string(i));
    }
    for (int i = 0; i < number_count; ++i) {
        const int n = unibi_get_num(t, static_cast<unibi_numeric>(unibi_numeric_begin_ + 1 + i));
        if (n >= 0) lines.push_back("number " + std::to_string(i) + "=" + std::to_string(n));
    }
    for (int i = 0; i < string_count; ++i) {
        const char* s = unibi_get_str(t, static_cast<unibi_string>(unibi_string_begin_ + 1 + i));
        if (s != nullptr) lines.push_back("string " + std::to_string(i) + "=" + visible(s));
    }
    for (std::size_t i = 0; i < unibi_count_ext_bool(t); ++i)
        lines.push_back("flag " + text(unibi_get_ext_bool_name(t, i)) + "=" +
                        std::to_string(unibi_get_ext_bool(t, i)));
    for (std::size_t i = 0; i < unibi_count_ext_num(t); ++i)
        lines.push_back("number " + text(unibi_get_ext_num_name(t, i)) + "=" +
                        std::to_string(unibi_get_ext_num(t, i)));
    for (std::size_t i = 0; i < unibi_count_ext_str(t); ++i)
        lines.push_back("string " + text(unibi_get_ext_str_name(t, i)) + "=" +
                        text(unibi_get_ext_str(t, i)));
    return lines;
}

// Builds the same lines from our reader in the same order and wording, so any difference in a
// value, presence or order makes the two vectors unequal.
std::vector<std::string> seen_by_us(const TerminfoEntry& e) {
    std::vector<std::string> lines;
    for (int i = 0; i < flag_count; ++i) {
        if (entry_flag(e, i)) lines.push_back("flag " + std::to_string(i));
    }
    for (int i = 0; i < number_count; ++i) {
        const int n = entry_number(e, i);
        if (n >= 0) lines.push_back("number " + std::to_string(i) + "=" + std::to_string(n));
    }
    for (int i = 0; i < string_count; ++i) {
        const EntryString s = entry_string(e, i);
        if (s.text != nullptr) lines.push_back("string " + std::to_string(i) + "=" + text(s));
    }
    // Kinds 0, 1 and 2 are flags, numbers and strings, the order unibilium's extended lines take
    // above.
    const char* kinds[] = {"flag ", "number ", "string "};
    for (int kind = 0; kind < 3; ++kind) {
        const int count = kind == 0   ? e.extended_flags.count
                          : kind == 1 ? e.extended_numbers.count
                                      : e.extended_strings.count;
        for (int i = 0; i < count; ++i) {
            const std::string name = text(entry_extended_name(e, kind, i));
            lines.push_back(kinds[kind] + name + "=" +
                            (kind < 2 ? std::to_string(entry_extended_value(e, kind, i))
                                      : text(entry_extended_string_at(e, i))));
        }
    }
    return lines;
}

// Both readers on bytes: whether each took the entry, and what it saw.
struct Verdicts {
    bool unibilium_ok = false;
    bool ours_ok = false;
    std::vector<std::string> unibilium_saw, we_saw;
};

Verdicts read_both(const Bytes& bytes) {
    Verdicts v;
    // Each reader gets a copy of exactly the bytes: a read past them is a
    // fault under the address sanitizer.
    const auto copy = std::make_unique<unsigned char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
    // An empty input still gets a one-byte buffer and skips the copy, while the size handed to
    // both readers stays zero.
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    // unibi_from_mem gives null when it refuses the bytes; the lines are taken before the term is
    // destroyed.
    if (unibi_term* t = unibi_from_mem(reinterpret_cast<const char*>(copy.get()), bytes.size())) {
        v.unibilium_ok = true;
        v.unibilium_saw = seen_by_unibilium(t);
        unibi_destroy(t);
    }
    TerminfoEntry e;
    // Ours counts as taking the entry only on EntryStatus::ok; any other status leaves we_saw
    // empty.
    if (read_terminfo_entry(copy.get(), bytes.size(), e) == EntryStatus::ok) {
        v.ours_ok = true;
        v.we_saw = seen_by_us(e);
    }
    return v;
}

TEST(TerminfoEntry, EveryInstalledEntryReadsAsUnibiliumReadsIt) {
    const auto entries = installed_entries();
    ASSERT_GT(entries.size(), 100u) << "the terminfo database is missing";
    int wide = 0, extended = 0, failures = 0;
    for (const auto& [name, path] : entries) {
        const Bytes bytes = file_bytes(path);
        const Verdicts v = read_both(bytes);
        // A disagreement on taking the entry, or on any line, is one failure; only the first five
        // are reported in full, though all are counted.
        if (v.ours_ok != v.unibilium_ok || v.we_saw != v.unibilium_saw) {
            if (++failures <= 5) {
                ADD_FAILURE() << path << ": unibilium " << (v.unibilium_ok ? "read" : "refused")
                              << " it, we " << (v.ours_ok ? "read" : "refused") << " it";
                EXPECT_EQ(v.we_saw, v.unibilium_saw) << path;
            }
            continue;
        }
        TerminfoEntry e;
        // Both readers took these bytes, so this second read's status is not checked; it is done
        // only to learn the number size and whether extended names exist.
        read_terminfo_entry(bytes.data(), bytes.size(), e);
        wide += e.number_size == 4 ? 1 : 0;
        extended += e.extended_names.count > 0 ? 1 : 0;
    }
    EXPECT_EQ(failures, 0);
    // Both formats and the extended section were met (xterm-direct and the
    // like need 32-bit numbers; xterm-256color has extended names).
    EXPECT_GT(wide, 0);
    EXPECT_GT(extended, 0);
}

// Only expands_too_long is collected; any other status, a failed load included, passes this test.
TEST(TerminfoEntry, EveryInstalledEntryLoadsWithItsStringsInBounds) {
    // No description of the database is refused for what its parameterised
    // strings could give: the bound judges hostile ones, not real ones.
    auto d = std::make_unique<TerminalDescription>();
    std::vector<std::string> refused;
    for (const auto& [name, path] : installed_entries()) {
        const DescriptionStatus status = load_description(name.c_str(), TerminfoPlaces{}, *d);
        if (status == DescriptionStatus::expands_too_long) refused.push_back(name);
    }
    EXPECT_TRUE(refused.empty()) << ::testing::PrintToString(refused);
}

TEST(TerminfoEntry, EveryCutOffStartReadsAsUnibiliumReadsIt) {
    // One of each format, with extended names in both.
    for (const char* name : {"xterm-256color", "xterm-direct"}) {
        const auto entries = installed_entries();
        const auto found = entries.find(name);
        ASSERT_NE(found, entries.end()) << name;
        const Bytes whole = file_bytes(found->second);
        // Every prefix from zero bytes to the whole file, both ends included; the first
        // disagreement stops the test.
        for (std::size_t size = 0; size <= whole.size(); ++size) {
            const Verdicts v = read_both(Bytes(whole.begin(), whole.begin() + size));
            ASSERT_EQ(v.ours_ok, v.unibilium_ok) << name << " cut at " << size;
            ASSERT_EQ(v.we_saw, v.unibilium_saw) << name << " cut at " << size;
        }
    }
}

// The file of an entry compiled here, and where its parts lie.
struct Compiled {
    Bytes bytes;
    // The section offsets found by reading the bytes, which the tests below use to edit those
    // bytes in place.
    TerminfoEntry layout;
};

Compiled xterm_256color() {
    Compiled c;
    c.bytes = file_bytes(installed_entries().at("xterm-256color"));
    // The status is not checked here; the tests assert on what the layout holds instead.
    read_terminfo_entry(c.bytes.data(), c.bytes.size(), c.layout);
    return c;
}

// Writes v as a little-endian 16-bit value, the byte order of compiled terminfo: 0xFFFE becomes FE
// then FF, which reads back as -2.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

TEST(TerminfoEntry, BrokenEntriesAreRefusedOrReadWithinTheirBytes) {
    const Compiled good = xterm_256color();
    ASSERT_GT(good.layout.extended_names.count, 0);
    // The extended header is five 16-bit values lying just before the extended flags, so it starts
    // 10 bytes earlier.
    const std::size_t extended_header = good.layout.extended_flags.at - 10;
    // Each case edits a copy of the good bytes and names the status the reader must return; in the
    // header, offset 8 holds the string count and offset 10 the string table's size, and in the
    // extended header x + 4 is the string count and x + 6 the offset count.
    struct Case {
        const char* name;
        void (*change)(Bytes&, const TerminfoEntry&, std::size_t extended_header);
        EntryStatus status;
    } const cases[] = {
        {"no magic number", [](Bytes& b, const TerminfoEntry&, std::size_t) { b[0] = 'x'; },
         EntryStatus::not_terminfo},
        {"shorter than the header",
         [](Bytes& b, const TerminfoEntry&, std::size_t) { b.resize(11); },
         EntryStatus::not_terminfo},
        {"a negative count",
         [](Bytes& b, const TerminfoEntry&, std::size_t) { put16(b, 8, 0xFFFE); },
         EntryStatus::malformed},
        {"more strings than the file holds",
         [](Bytes& b, const TerminfoEntry&, std::size_t) { put16(b, 8, 0x7000); },
         EntryStatus::cut_short},
        {"a string table longer than the file",
         [](Bytes& b, const TerminfoEntry&, std::size_t) { put16(b, 10, 0x7FFF); },
         EntryStatus::cut_short},
        {"more extended offsets than names and strings",
         [](Bytes& b, const TerminfoEntry& e, std::size_t x) {
             // One offset more than the extended names and strings together.
             put16(b, x + 6, e.extended_names.count + e.extended_strings.count + 1);
         },
         EntryStatus::malformed},
        {"a negative extended count",
         [](Bytes& b, const TerminfoEntry&, std::size_t x) { put16(b, x + 4, 0x8000); },
         EntryStatus::malformed},
        {"an extended name past its table",
         [](Bytes& b, const TerminfoEntry& e, std::size_t) {
             // The first extended name's offset is set to 0x7FFF, far past the extended table.
             put16(b, e.extended_names.at, 0x7FFF);
         },
         EntryStatus::malformed},
        {"an extended section with no room for its names",
         [](Bytes& b, const TerminfoEntry& e, std::size_t) { b.resize(e.extended_table.at + 1); },
         EntryStatus::cut_short},
    };
    // Each case starts from fresh good bytes and reads from a heap copy of exactly their size, so
    // any read past the end lands outside the allocation.
    for (const Case& c : cases) {
        Bytes bytes = good.bytes;
        c.change(bytes, good.layout, extended_header);
        const auto copy = std::make_unique<unsigned char[]>(bytes.size());
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        TerminfoEntry e;
        EXPECT_EQ(read_terminfo_entry(copy.get(), bytes.size(), e), c.status) << c.name;
    }
}

// Edits the good entry so that values lie outside their tables or carry the cancel and absent
// markers, then checks that each reads as absent.
TEST(TerminfoEntry, ValuesOutsideTheirTablesAreAbsent) {
    Compiled c = xterm_256color();
    const TerminfoEntry& at = c.layout;
    ASSERT_NE(entry_string(at, 10).text, nullptr);           // cup
    // An offset equal to the table's length points one byte past it.
    put16(c.bytes, at.strings.at + 2 * 10, at.table.count);  // just past the table
    put16(c.bytes, at.strings.at + 2 * 12, 0xFFFE);          // home cancelled
    c.bytes[at.flags.at + 1] = 0xFE;                         // am cancelled
    // Setting all number_size bytes to 0xFF gives -1 in both the 2-byte and the 4-byte format.
    for (int i = 0; i < at.number_size; ++i)                 // colors absent
        c.bytes[at.numbers.at + at.number_size * 13 + i] = 0xFF;
    TerminfoEntry e;
    ASSERT_EQ(read_terminfo_entry(c.bytes.data(), c.bytes.size(), e), EntryStatus::ok);
    EXPECT_EQ(entry_string(e, 10).text, nullptr);
    EXPECT_EQ(entry_string(e, 12).text, nullptr);
    EXPECT_FALSE(entry_flag(e, 1));
    EXPECT_EQ(entry_number(e, 13), -1);
    // Past the end of what the entry holds: absent, not read.
    EXPECT_EQ(entry_string(e, 5000).text, nullptr);
    EXPECT_EQ(entry_number(e, 5000), -1);
    EXPECT_FALSE(entry_flag(e, 5000));
    // The extended ones by name.
    EXPECT_TRUE(entry_extended_flag(e, "XT"));
    EXPECT_NE(entry_extended_string(e, "Ss").text, nullptr);
    EXPECT_EQ(entry_extended_string(e, "no-such-name").text, nullptr);
    EXPECT_EQ(entry_extended_number(e, "no-such-name"), -1);
}

}  // namespace
}  // namespace pellix::test
