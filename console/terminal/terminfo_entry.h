// A compiled terminfo entry (the files tic writes, term(5)) read in place:
// the view holds offsets into the file's bytes and copies nothing, so it
// needs no allocation. Both number formats: the legacy one with 16-bit
// numbers and the one with 32-bit numbers; and the extended section, where
// capabilities such as Ss and XT live under their names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/terminal/terminal_description.h"

namespace pellix {

// The largest entry read; tic writes none past 32 KiB.
inline constexpr std::size_t terminfo_entry_max = 32768;

// One run of the file: count items from byte at.
struct EntryPart {
    std::size_t at = 0;
    int count = 0;
};

// Where each part of an entry lies in bytes[0, size). Invariant (once
// read_terminfo_entry said ok): every part lies wholly inside the bytes.
struct TerminfoEntry {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    int number_size = 2;  // 2 in the legacy format, 4 in the 32-bit one
    EntryPart names;      // the names, '|' between them (count: bytes)
    EntryPart flags;      // one byte a flag
    EntryPart numbers;    // number_size bytes each
    EntryPart strings;    // 16-bit offsets into the string table
    EntryPart table;      // the string table (count: bytes)
    // The extended section, where there is one (extended_flags.count and the
    // rest are 0 where not).
    EntryPart extended_flags, extended_numbers, extended_strings;
    EntryPart extended_names;             // 16-bit offsets, one a flag, number and string
    EntryPart extended_table;             // the strings' values, then the names (count: bytes)
    std::size_t extended_names_from = 0;  // where the names start in that table
};

enum class EntryStatus : std::uint8_t {
    ok,
    not_terminfo,  // no magic number of either format
    cut_short,     // a part runs past the end of the file
    malformed,     // counts or offsets that do not fit together
};

// Reads the layout of the entry in bytes[0, size); bytes must outlive entry.
EntryStatus read_terminfo_entry(const unsigned char* bytes, std::size_t size, TerminfoEntry& entry);

// A string of the entry: its bytes up to its NUL or its table's end.
struct EntryString {
    const char* text = nullptr;  // null where absent or cancelled
    std::size_t length = 0;
};

// The standard capabilities by their index in terminfo's order (term(5));
// an index past what the entry holds is absent.
bool entry_flag(const TerminfoEntry& e, int index);
int entry_number(const TerminfoEntry& e, int index);  // -1 where absent or cancelled
EntryString entry_string(const TerminfoEntry& e, int index);

// The extended capabilities by name.
bool entry_extended_flag(const TerminfoEntry& e, const char* name);
int entry_extended_number(const TerminfoEntry& e, const char* name);
EntryString entry_extended_string(const TerminfoEntry& e, const char* name);

// The extended capabilities one by one, for a caller that walks them all:
// kind 0 flags, 1 numbers, 2 strings; i from 0 to that part's count.
EntryString entry_extended_name(const TerminfoEntry& e, int kind, int i);
int entry_extended_value(const TerminfoEntry& e, int kind, int i);  // flags and numbers
EntryString entry_extended_string_at(const TerminfoEntry& e, int i);

// What the viewer takes of an entry: load_description's part after the
// file is read, for callers that hold the bytes (the fuzzer). out's name is
// left as it was.
DescriptionStatus description_from_entry(const TerminfoEntry& e, TerminalDescription& out);

// Indices of the standard capabilities the viewer reads.
namespace terminfo_index {
inline constexpr int am = 1, xenl = 4, km = 8, bce = 28;  // flags
inline constexpr int colors = 13;                         // numbers
inline constexpr int kmous = 355;                         // strings (others: Cap's table)
}  // namespace terminfo_index

}  // namespace pellix
