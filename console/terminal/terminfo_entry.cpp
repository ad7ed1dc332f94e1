#include "console/terminal/terminfo_entry.h"

#include <cstring>

namespace pellix {

namespace {

constexpr unsigned legacy_magic = 0432;
constexpr unsigned wide_magic = 01036;
// Counts and offsets are signed 16-bit numbers; a negative one is absent.
constexpr unsigned max_count = 0x7FFF;

unsigned u16(const unsigned char* p) {
    return p[0] | (p[1] << 8u);
}

// Takes parts off the front of the bytes, each checked against the end.
struct Cursor {
    std::size_t at = 0;
    std::size_t size = 0;
    bool take(std::size_t bytes, std::size_t& from) {
        if (bytes > size - at) return false;
        from = at;
        at += bytes;
        return true;
    }
    // A part of odd length is followed by a byte that aligns the next.
    void align(std::size_t length) {
        if (length % 2 != 0 && at < size) ++at;
    }
};

bool take_part(Cursor& c, EntryPart& part, unsigned count, std::size_t item_size) {
    part.count = static_cast<int>(count);
    return c.take(count * item_size, part.at);
}

// The text at offset in a table whose last byte ends every string, as tic
// writes it: the bytes up to the first NUL.
EntryString string_in(const TerminfoEntry& e, const EntryPart& table, long offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= static_cast<std::size_t>(table.count))
        return {};
    const char* text = reinterpret_cast<const char*>(e.bytes + table.at + offset);
    const std::size_t room = static_cast<std::size_t>(table.count) - 1 - offset;
    const void* nul = std::memchr(text, '\0', room);
    const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - text : room;
    return EntryString{text, length};
}

long signed16(const unsigned char* p) {
    const unsigned v = u16(p);
    return v <= max_count ? static_cast<long>(v) : -1;
}

int number_at(const TerminfoEntry& e, std::size_t at) {
    const unsigned char* p = e.bytes + at;
    if (e.number_size == 2) return static_cast<int>(signed16(p));
    const std::uint32_t v = p[0] | (p[1] << 8u) | (p[2] << 16u) | (std::uint32_t{p[3]} << 24u);
    return v <= 0x7FFFFFFFu ? static_cast<int>(v) : -1;
}

// A flag byte: 1 set, 0 not, a negative one (cancelled) not.
bool flag_at(const TerminfoEntry& e, std::size_t at) {
    return e.bytes[at] != 0 && e.bytes[at] < 0x80;
}

const EntryPart& extended_part(const TerminfoEntry& e, int kind) {
    return kind == 0 ? e.extended_flags : kind == 1 ? e.extended_numbers : e.extended_strings;
}

// The index among the extended names of kind's i-th capability.
int name_index(const TerminfoEntry& e, int kind, int i) {
    return kind == 0   ? i
           : kind == 1 ? e.extended_flags.count + i
                       : e.extended_flags.count + e.extended_numbers.count + i;
}

// The index of the capability of kind called name, or -1.
int find_extended(const TerminfoEntry& e, int kind, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 0; i < extended_part(e, kind).count; ++i) {
        const EntryString n = entry_extended_name(e, kind, i);
        if (n.text != nullptr && n.length == length && std::memcmp(n.text, name, length) == 0)
            return i;
    }
    return -1;
}

EntryStatus read_extended(Cursor& c, TerminfoEntry& e) {
    std::size_t header = 0;
    if (!c.take(10, header)) return EntryStatus::ok;  // no extended section
    const unsigned char* h = e.bytes + header;
    const unsigned flags = u16(h), numbers = u16(h + 2), strings = u16(h + 4), offsets = u16(h + 6),
                   table = u16(h + 8);
    if (flags > max_count || numbers > max_count || strings > max_count || offsets > max_count ||
        table > max_count)
        return EntryStatus::malformed;
    // offsets counts the names and the strings that are there; the layout
    // has a slot for every string, so it goes by the counts alone.
    const unsigned names = flags + numbers + strings;
    if (offsets > names + strings) return EntryStatus::malformed;
    if (!take_part(c, e.extended_flags, flags, 1)) return EntryStatus::cut_short;
    c.align(flags);
    if (!take_part(c, e.extended_numbers, numbers, e.number_size) ||
        !take_part(c, e.extended_strings, strings, 2) ||
        !take_part(c, e.extended_names, names, 2) || !take_part(c, e.extended_table, table, 1))
        return EntryStatus::cut_short;
    // The names follow the last string value in the table.
    std::size_t names_from = 0;
    for (int i = 0; i < e.extended_strings.count; ++i) {
        const EntryString s = entry_extended_string_at(e, i);
        if (s.text == nullptr) continue;
        const std::size_t end =
            s.text - reinterpret_cast<const char*>(e.bytes + e.extended_table.at) + s.length + 1;
        if (end > names_from) names_from = end;
    }
    if (names_from > table) return EntryStatus::malformed;
    e.extended_names_from = names_from;
    for (unsigned i = 0; i < names; ++i) {
        const long at = signed16(e.bytes + e.extended_names.at + 2 * i);
        if (at < 0 || static_cast<std::size_t>(at) >= table - names_from)
            return EntryStatus::malformed;
    }
    return EntryStatus::ok;
}

}  // namespace

EntryStatus read_terminfo_entry(const unsigned char* bytes, std::size_t size, TerminfoEntry& e) {
    e = TerminfoEntry{};
    e.bytes = bytes;
    e.size = size;
    if (size < 12) return EntryStatus::not_terminfo;
    const unsigned magic = u16(bytes);
    if (magic != legacy_magic && magic != wide_magic) return EntryStatus::not_terminfo;
    e.number_size = magic == legacy_magic ? 2 : 4;
    const unsigned names = u16(bytes + 2), flags = u16(bytes + 4), numbers = u16(bytes + 6),
                   strings = u16(bytes + 8), table = u16(bytes + 10);
    if (names > max_count || flags > max_count || numbers > max_count || strings > max_count ||
        table > max_count)
        return EntryStatus::malformed;
    Cursor c{12, size};
    if (!take_part(c, e.names, names, 1) || !take_part(c, e.flags, flags, 1))
        return EntryStatus::cut_short;
    c.align(names + flags);
    if (!take_part(c, e.numbers, numbers, e.number_size) || !take_part(c, e.strings, strings, 2) ||
        !take_part(c, e.table, table, 1))
        return EntryStatus::cut_short;
    c.align(table);
    // A broken extended section spoils the whole entry: what it would say of
    // Ss or XT cannot be trusted.
    return read_extended(c, e);
}

bool entry_flag(const TerminfoEntry& e, int index) {
    return index >= 0 && index < e.flags.count && flag_at(e, e.flags.at + index);
}

int entry_number(const TerminfoEntry& e, int index) {
    if (index < 0 || index >= e.numbers.count) return -1;
    return number_at(e, e.numbers.at + static_cast<std::size_t>(index) * e.number_size);
}

EntryString entry_string(const TerminfoEntry& e, int index) {
    if (index < 0 || index >= e.strings.count) return {};
    return string_in(e, e.table, signed16(e.bytes + e.strings.at + 2 * index));
}

EntryString entry_extended_name(const TerminfoEntry& e, int kind, int i) {
    if (i < 0 || i >= extended_part(e, kind).count) return {};
    const long at = signed16(e.bytes + e.extended_names.at + 2 * name_index(e, kind, i));
    if (at < 0) return {};
    return string_in(e, e.extended_table, static_cast<long>(e.extended_names_from) + at);
}

int entry_extended_value(const TerminfoEntry& e, int kind, int i) {
    if (kind == 0 && i >= 0 && i < e.extended_flags.count)
        return flag_at(e, e.extended_flags.at + i) ? 1 : 0;
    if (kind == 1 && i >= 0 && i < e.extended_numbers.count)
        return number_at(e, e.extended_numbers.at + static_cast<std::size_t>(i) * e.number_size);
    return -1;
}

EntryString entry_extended_string_at(const TerminfoEntry& e, int i) {
    if (i < 0 || i >= e.extended_strings.count) return {};
    return string_in(e, e.extended_table, signed16(e.bytes + e.extended_strings.at + 2 * i));
}

bool entry_extended_flag(const TerminfoEntry& e, const char* name) {
    return entry_extended_value(e, 0, find_extended(e, 0, name)) > 0;
}

int entry_extended_number(const TerminfoEntry& e, const char* name) {
    return entry_extended_value(e, 1, find_extended(e, 1, name));
}

EntryString entry_extended_string(const TerminfoEntry& e, const char* name) {
    return entry_extended_string_at(e, find_extended(e, 2, name));
}

}  // namespace pellix
