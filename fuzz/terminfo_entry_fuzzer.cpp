// Feeds our reader of compiled terminfo entries any bytes as an entry's
// file, then takes the viewer's description from what it read.
//
// Checks: every value the reader gives lies inside the bytes (the address
// sanitizer sees the input in a block of exactly its size); an extended
// capability found by its name is the one met walking them; a description
// the viewer accepts never expands a string it runs past 255 bytes, whatever
// the parameters.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/terminal/terminal_description.h"
#include "console/terminal/terminfo_entry.h"
#include "console/terminal/terminfo_params.h"

namespace pellix::fuzz {
namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "terminfo-entry-fuzzer: %s\n", what);
    std::abort();
}

// Reads every byte of a string, so the sanitizer sees a read past the input.
unsigned touch(const EntryString& s) {
    unsigned sum = 0;
    for (std::size_t i = 0; s.text != nullptr && i < s.length; ++i)
        sum += static_cast<unsigned char>(s.text[i]);
    return sum;
}

void walk(const TerminfoEntry& e) {
    volatile unsigned sink = 0;
    for (int i = 0; i < e.flags.count; ++i)
        sink = sink + entry_flag(e, i);
    for (int i = 0; i < e.numbers.count; ++i)
        sink = sink + static_cast<unsigned>(entry_number(e, i));
    for (int i = 0; i < e.strings.count; ++i)
        sink = sink + touch(entry_string(e, i));
    for (int i = 0; i < e.extended_strings.count; ++i) {
        const EntryString name = entry_extended_name(e, 2, i);
        const EntryString value = entry_extended_string_at(e, i);
        sink = sink + touch(name) + touch(value);
        // By name the first of that name is found: the same value unless
        // an earlier one has the name too.
        if (name.text == nullptr || name.length > 63) continue;
        char text[64];
        std::memcpy(text, name.text, name.length);
        text[name.length] = '\0';
        if (std::strlen(text) != name.length) continue;
        const EntryString found = entry_extended_string(e, text);
        if (found.text != value.text) {
            bool earlier = false;
            for (int j = 0; j < i && !earlier; ++j) {
                const EntryString other = entry_extended_name(e, 2, j);
                earlier = other.length == name.length &&
                          std::memcmp(other.text, name.text, name.length) == 0;
            }
            if (!earlier) fail("an extended string found by name is not the one walked to");
        }
    }
    for (int kind = 0; kind < 2; ++kind) {
        const int count = kind == 0 ? e.extended_flags.count : e.extended_numbers.count;
        for (int i = 0; i < count; ++i)
            sink = sink + touch(entry_extended_name(e, kind, i)) +
                   static_cast<unsigned>(entry_extended_value(e, kind, i));
    }
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pellix;
    if (size > terminfo_entry_max) return 0;
    const auto bytes = std::make_unique<unsigned char[]>(size + (size == 0 ? 1 : 0));
    if (size > 0) std::memcpy(bytes.get(), data, size);
    TerminfoEntry entry;
    if (read_terminfo_entry(bytes.get(), size, entry) != EntryStatus::ok) return 0;
    fuzz::walk(entry);
    static TerminalDescription d;
    d = TerminalDescription{};
    if (description_from_entry(entry, d) != DescriptionStatus::ok) return 0;
    constexpr int spread[] = {0, 1, 24, 79, 255, -1, INT_MAX, INT_MIN};
    for (int c = 0; c < cap_count; ++c) {
        const auto cap = static_cast<Cap>(c);
        if (!takes_parameters(cap) || !has(d, cap)) continue;
        for (const int p1 : spread) {
            for (const int p2 : spread) {
                char out[4096];
                const int params[terminfo_param_count] = {p1, p2, p2, p1, p1, p2, p1, p2, p1};
                const std::size_t n = run_terminfo(capability(d, cap), params, out, sizeof out);
                if (n > TerminalDescription::max_string)
                    fuzz::fail("an accepted description expands past 255 bytes");
            }
        }
    }
    return 0;
}
