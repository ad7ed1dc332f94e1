#include "console/terminal/terminal_description.h"

#include <cstdlib>
#include <cstring>

namespace pellix {

namespace {

struct CapEntry {
    Cap cap;
    const char* name;
};

constexpr CapEntry cap_table[cap_count] = {
    {Cap::cup, "cup"},     {Cap::home, "home"},   {Cap::cr, "cr"},       {Cap::cuf1, "cuf1"},
    {Cap::cub1, "cub1"},   {Cap::cuu1, "cuu1"},   {Cap::cud1, "cud1"},   {Cap::cuf, "cuf"},
    {Cap::cub, "cub"},     {Cap::cuu, "cuu"},     {Cap::cud, "cud"},     {Cap::hpa, "hpa"},
    {Cap::vpa, "vpa"},     {Cap::csr, "csr"},     {Cap::ind, "ind"},     {Cap::ri, "ri"},
    {Cap::indn, "indn"},   {Cap::rin, "rin"},     {Cap::il1, "il1"},     {Cap::dl1, "dl1"},
    {Cap::il, "il"},       {Cap::dl, "dl"},       {Cap::el, "el"},       {Cap::ed, "ed"},
    {Cap::clear, "clear"}, {Cap::sgr0, "sgr0"},   {Cap::bold, "bold"},   {Cap::blink, "blink"},
    {Cap::rev, "rev"},     {Cap::smul, "smul"},   {Cap::setaf, "setaf"}, {Cap::setab, "setab"},
    {Cap::smacs, "smacs"}, {Cap::rmacs, "rmacs"}, {Cap::enacs, "enacs"}, {Cap::acsc, "acsc"},
    {Cap::smam, "smam"},   {Cap::rmam, "rmam"},   {Cap::civis, "civis"}, {Cap::cnorm, "cnorm"},
    {Cap::smcup, "smcup"}, {Cap::rmcup, "rmcup"}, {Cap::smkx, "smkx"},   {Cap::rmkx, "rmkx"},
    {Cap::Ss, "Ss"},
};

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
std::size_t delay_length(const char* s) {
    if (s[0] != '$' || s[1] != '<') return 0;
    std::size_t i = 2;
    bool digits = false;
    for (; is_digit(s[i]); ++i)
        digits = true;
    if (s[i] == '.') {
        for (++i; is_digit(s[i]); ++i)
            digits = true;
    }
    while (s[i] == '*' || s[i] == '/')
        ++i;
    return digits && s[i] == '>' ? i + 1 : 0;
}

}  // namespace

const char* cap_name(Cap cap) {
    return cap_table[static_cast<int>(cap)].name;
}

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
    }
    return "?";
}

bool set_capability(TerminalDescription& d, Cap cap, const char* value) {
    const int i = static_cast<int>(cap);
    d.start[i] = 0;
    d.length[i] = 0;
    if (value == nullptr) return true;
    // Delays are dropped: see docs/terminal-writer.md. acsc is a table of
    // characters, not a string to send.
    const bool keep_all = cap == Cap::acsc;
    std::size_t n = 0;
    for (const char* p = value; *p != '\0';) {
        const std::size_t delay = keep_all ? 0 : delay_length(p);
        n += delay == 0 ? 1 : 0;
        p += delay == 0 ? 1 : delay;
    }
    if (n == 0) return true;
    if (n > TerminalDescription::max_string ||
        d.text_used + n + 1 > TerminalDescription::text_capacity)
        return false;
    char* out = d.text + d.text_used;
    for (const char* p = value; *p != '\0';) {
        const std::size_t delay = keep_all ? 0 : delay_length(p);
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
            if (end == nullptr) break;
            part = end + 1;
        }
    }
    add_system();
    return found;
}

}  // namespace pellix
