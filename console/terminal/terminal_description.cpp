/*
 * Keeps the capability table (name, and whether the writer expands it), checks a loaded
 * description, expands parameterised strings through run_terminfo, stores strings and builds the
 * terminfo folder search order. set_capability appends each string, NUL-terminated, after the ones
 * before it in d.text, and records its start and length by Cap. d.text_used only grows, even when
 * a capability is cleared or set again. check_description judges the strings already stored, so it
 * comes after they are set.
 */
#include "console/terminal/terminal_description.h"

#include <cstdlib>
#include <cstring>

#include "console/terminal/terminfo_params.h"

namespace pellix {

namespace {

struct CapEntry {
    Cap cap;
    const char* name;
    bool parameters;  // takes_parameters
};

// P: the writer expands it; S: sends it as it is.
constexpr bool P = true, S = false;
// Indexed by the value of Cap, so the entries must stay in the enum's order; table_in_order checks
// this at compile time.
constexpr CapEntry cap_table[cap_count] = {
    {Cap::cup, "cup", P},     {Cap::home, "home", S},   {Cap::cr, "cr", S},
    {Cap::cuf1, "cuf1", S},   {Cap::cub1, "cub1", S},   {Cap::cuu1, "cuu1", S},
    {Cap::cud1, "cud1", S},   {Cap::cuf, "cuf", P},     {Cap::cub, "cub", P},
    {Cap::cuu, "cuu", P},     {Cap::cud, "cud", P},     {Cap::hpa, "hpa", P},
    {Cap::vpa, "vpa", P},     {Cap::csr, "csr", P},     {Cap::ind, "ind", S},
    {Cap::ri, "ri", S},       {Cap::indn, "indn", P},   {Cap::rin, "rin", P},
    {Cap::il1, "il1", S},     {Cap::dl1, "dl1", S},     {Cap::il, "il", P},
    {Cap::dl, "dl", P},       {Cap::el, "el", S},       {Cap::ed, "ed", S},
    {Cap::clear, "clear", S}, {Cap::sgr0, "sgr0", S},   {Cap::bold, "bold", S},
    {Cap::blink, "blink", S}, {Cap::rev, "rev", S},     {Cap::smul, "smul", S},
    {Cap::setaf, "setaf", P}, {Cap::setab, "setab", P}, {Cap::smacs, "smacs", S},
    {Cap::rmacs, "rmacs", S}, {Cap::enacs, "enacs", S}, {Cap::acsc, "acsc", S},
    {Cap::smam, "smam", S},   {Cap::rmam, "rmam", S},   {Cap::civis, "civis", S},
    {Cap::cnorm, "cnorm", S}, {Cap::smcup, "smcup", S}, {Cap::rmcup, "rmcup", S},
    {Cap::smkx, "smkx", S},   {Cap::rmkx, "rmkx", S},   {Cap::Ss, "Ss", P},
};

// cap_name and takes_parameters index this table by the enum value, so entry i must hold Cap i or
// they would answer for the wrong capability.
constexpr bool table_in_order() {
    for (int i = 0; i < cap_count; ++i) {
        if (static_cast<int>(cap_table[i].cap) != i) return false;
    }
    return true;
}
static_assert(table_in_order(), "cap_table follows the order of Cap");

// Where the terminfo databases of Linux systems are.
constexpr const char* system_folders[] = {
    "/etc/terminfo",
    "/lib/terminfo",
    "/usr/share/terminfo",
    "/usr/lib/terminfo",
    "/usr/local/share/terminfo",
    "/usr/local/lib/terminfo",
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the delay at s ($<5>, $<2*/>, $<.5>: at least one digit, an
// optional fraction, then * and /), or 0 where there is none.
std::size_t delay_length(const char* s, const char* end) {
    // Past end, at reads a NUL, which matches neither a digit nor any of '$', '<', '.', '*', '/',
    // '>', so the scan never reads beyond the string.
    const auto at = [s, end](std::size_t i) { return s + i < end ? s[i] : '\0'; };
    if (at(0) != '$' || at(1) != '<') return 0;
    std::size_t i = 2;
    bool digits = false;
    for (; is_digit(at(i)); ++i)
        digits = true;
    if (at(i) == '.') {
        for (++i; is_digit(at(i)); ++i)
            digits = true;
    }
    while (at(i) == '*' || at(i) == '/')
        ++i;
    return digits && at(i) == '>' ? i + 1 : 0;
}

}  // namespace

const char* cap_name(Cap cap) {
    return cap_table[static_cast<int>(cap)].name;
}

bool takes_parameters(Cap cap) {
    return cap_table[static_cast<int>(cap)].parameters;
}

// A missing cup is reported first. Otherwise only strings the writer expands are checked, by their
// worst-case result against max_string.
DescriptionStatus check_description(const TerminalDescription& d) {
    if (!has(d, Cap::cup)) return DescriptionStatus::no_cursor_address;
    for (const CapEntry& e : cap_table) {
        if (e.parameters && has(d, e.cap) &&
            terminfo_result_bound(capability(d, e.cap)) > TerminalDescription::max_string)
            return DescriptionStatus::expands_too_long;
    }
    return DescriptionStatus::ok;
}

std::size_t expand(const TerminalDescription& d, Cap cap, int p1, int p2, char* out,
                   std::size_t size) {
    if (!has(d, cap)) return 0;
    // The two given parameters; any further slots are zero.
    const int params[terminfo_param_count] = {p1, p2};
    return run_terminfo(capability(d, cap), params, out, size);
}

// Most texts are worded to be followed by the terminal's name, as platform_open prints "%s '%s'
// (TERM)".
const char* status_text(DescriptionStatus status) {
    switch (status) {
        case DescriptionStatus::ok: return "ok";
        case DescriptionStatus::no_term: return "TERM is not set";
        case DescriptionStatus::unknown_terminal: return "unknown terminal type";
        case DescriptionStatus::no_cursor_address: return "cannot move the cursor of terminal type";
        case DescriptionStatus::too_large: return "too large a description of terminal type";
        case DescriptionStatus::not_built_in:
            return "this viewer knows only its built-in terminal types (such as xterm-256color, "
                   "screen-256color, tmux-256color, linux or vt100), not";
        case DescriptionStatus::expands_too_long:
            return "a cursor, scroll or colour string could expand past 255 bytes in terminal "
                   "type";
    }
    // Only reached for a value outside the listed ones.
    return "?";
}

bool set_capability(TerminalDescription& d, Cap cap, const char* value) {
    return set_capability(d, cap, value, value != nullptr ? std::strlen(value) : 0);
}

// The capability is cleared first, so a null, empty or refused value leaves it absent, and a
// failed call stores nothing.
bool set_capability(TerminalDescription& d, Cap cap, const char* value, std::size_t length) {
    const int i = static_cast<int>(cap);
    d.start[i] = 0;
    d.length[i] = 0;
    if (value == nullptr) return true;
    // A NUL ends the string, as for curses.
    const void* nul = std::memchr(value, '\0', length);
    // "ab\0cd" with length 5 keeps only "ab".
    const char* end = nul != nullptr ? static_cast<const char*>(nul) : value + length;
    // Delays are dropped: see docs/terminal-writer.md. acsc is a table of
    // characters, not a string to send.
    const bool keep_all = cap == Cap::acsc;
    // The first pass only counts kept bytes, so the limits are checked before anything is written.
    // "\033[H$<5>" counts 3.
    std::size_t n = 0;
    for (const char* p = value; p < end;) {
        const std::size_t delay = keep_all ? 0 : delay_length(p, end);
        n += delay == 0 ? 1 : 0;
        p += delay == 0 ? 1 : delay;
    }
    // A string made only of delays ends up absent.
    if (n == 0) return true;
    // The +1 is the NUL that follows every stored string.
    if (n > TerminalDescription::max_string ||
        d.text_used + n + 1 > TerminalDescription::text_capacity)
        return false;
    char* out = d.text + d.text_used;
    for (const char* p = value; p < end;) {
        const std::size_t delay = keep_all ? 0 : delay_length(p, end);
        if (delay == 0) *out++ = *p;
        p += delay == 0 ? 1 : delay;
    }
    *out = '\0';
    d.start[i] = static_cast<std::uint16_t>(d.text_used);
    d.length[i] = static_cast<std::uint16_t>(n);
    d.text_used += n + 1;
    return true;
}

TerminfoPlaces terminfo_places_from_environment() {
    return TerminfoPlaces{std::getenv("TERMINFO"), std::getenv("HOME"),
                          std::getenv("TERMINFO_DIRS")};
}

// Order: TERMINFO, then HOME plus "/.terminfo", then each TERMINFO_DIRS part, with an empty part
// standing for the system folders, and finally the system folders. add drops anything past
// capacity.
SearchFolders terminfo_search_order(const TerminfoPlaces& places) {
    SearchFolders found;
    const auto add = [&found](const char* text, std::size_t length, const char* suffix) {
        if (found.count < SearchFolders::capacity)
            found.folder[found.count++] = SearchFolder{text, length, suffix};
    };
    const auto add_system = [&add] {
        for (const char* folder : system_folders)
            add(folder, std::strlen(folder), "");
    };
    constexpr int system_count = sizeof system_folders / sizeof system_folders[0];
    // A variable set to the empty string counts as unset.
    const auto set = [](const char* value) { return value != nullptr && value[0] != '\0'; };
    if (set(places.terminfo)) add(places.terminfo, std::strlen(places.terminfo), "");
    if (set(places.home)) add(places.home, std::strlen(places.home), "/.terminfo");
    if (set(places.terminfo_dirs)) {
        for (const char* part = places.terminfo_dirs;;) {
            const char* end = std::strchr(part, ':');
            const std::size_t length = end != nullptr ? end - part : std::strlen(part);
            // Room for the parts' folders, and the system folders after them.
            const int needs = length == 0 ? system_count : 1;
            if (found.count + needs > SearchFolders::capacity - system_count) break;
            if (length == 0) {
                add_system();
            } else {
                add(part, length, "");
            }
            // The last part has no ':' after it.
            if (end == nullptr) break;
            part = end + 1;
        }
    }
    add_system();
    return found;
}

}  // namespace pellix
