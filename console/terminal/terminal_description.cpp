#include "console/terminal/terminal_description.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <unibilium.h>
}

namespace pellix {

namespace {

struct CapEntry {
    Cap cap;
    const char* name;
    unibi_string id;  // unibi_string_begin_ for an extended capability
};

constexpr CapEntry cap_table[cap_count] = {
    {Cap::cup, "cup", unibi_cursor_address},
    {Cap::home, "home", unibi_cursor_home},
    {Cap::cr, "cr", unibi_carriage_return},
    {Cap::cuf1, "cuf1", unibi_cursor_right},
    {Cap::cub1, "cub1", unibi_cursor_left},
    {Cap::cuu1, "cuu1", unibi_cursor_up},
    {Cap::cud1, "cud1", unibi_cursor_down},
    {Cap::cuf, "cuf", unibi_parm_right_cursor},
    {Cap::cub, "cub", unibi_parm_left_cursor},
    {Cap::cuu, "cuu", unibi_parm_up_cursor},
    {Cap::cud, "cud", unibi_parm_down_cursor},
    {Cap::hpa, "hpa", unibi_column_address},
    {Cap::vpa, "vpa", unibi_row_address},
    {Cap::csr, "csr", unibi_change_scroll_region},
    {Cap::ind, "ind", unibi_scroll_forward},
    {Cap::ri, "ri", unibi_scroll_reverse},
    {Cap::indn, "indn", unibi_parm_index},
    {Cap::rin, "rin", unibi_parm_rindex},
    {Cap::il1, "il1", unibi_insert_line},
    {Cap::dl1, "dl1", unibi_delete_line},
    {Cap::il, "il", unibi_parm_insert_line},
    {Cap::dl, "dl", unibi_parm_delete_line},
    {Cap::el, "el", unibi_clr_eol},
    {Cap::ed, "ed", unibi_clr_eos},
    {Cap::clear, "clear", unibi_clear_screen},
    {Cap::sgr0, "sgr0", unibi_exit_attribute_mode},
    {Cap::bold, "bold", unibi_enter_bold_mode},
    {Cap::blink, "blink", unibi_enter_blink_mode},
    {Cap::rev, "rev", unibi_enter_reverse_mode},
    {Cap::smul, "smul", unibi_enter_underline_mode},
    {Cap::setaf, "setaf", unibi_set_a_foreground},
    {Cap::setab, "setab", unibi_set_a_background},
    {Cap::smacs, "smacs", unibi_enter_alt_charset_mode},
    {Cap::rmacs, "rmacs", unibi_exit_alt_charset_mode},
    {Cap::enacs, "enacs", unibi_ena_acs},
    {Cap::acsc, "acsc", unibi_acs_chars},
    {Cap::smam, "smam", unibi_enter_am_mode},
    {Cap::rmam, "rmam", unibi_exit_am_mode},
    {Cap::civis, "civis", unibi_cursor_invisible},
    {Cap::cnorm, "cnorm", unibi_cursor_normal},
    {Cap::smcup, "smcup", unibi_enter_ca_mode},
    {Cap::rmcup, "rmcup", unibi_exit_ca_mode},
    {Cap::smkx, "smkx", unibi_keypad_xmit},
    {Cap::rmkx, "rmkx", unibi_keypad_local},
    {Cap::Ss, "Ss", unibi_string_begin_},
};

constexpr bool table_in_order() {
    for (int i = 0; i < cap_count; ++i) {
        if (static_cast<int>(cap_table[i].cap) != i) return false;
    }
    return true;
}
static_assert(table_in_order(), "cap_table follows the order of Cap");

const char* extended_string(const unibi_term* ut, const char* name) {
    const std::size_t n = unibi_count_ext_str(ut);
    for (std::size_t i = 0; i < n; ++i) {
        const char* ext_name = unibi_get_ext_str_name(ut, i);
        if (ext_name != nullptr && std::strcmp(ext_name, name) == 0)
            return unibi_get_ext_str(ut, i);
    }
    return nullptr;
}

bool extended_flag(const unibi_term* ut, const char* name) {
    const std::size_t n = unibi_count_ext_bool(ut);
    for (std::size_t i = 0; i < n; ++i) {
        const char* ext_name = unibi_get_ext_bool_name(ut, i);
        if (ext_name != nullptr && std::strcmp(ext_name, name) == 0)
            return unibi_get_ext_bool(ut, i) > 0;
    }
    return false;
}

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

// Opens name's entry in folder: under its first letter (x/xterm), or that
// letter in hex (78/xterm) as on file systems that ignore case. Null where
// neither is there or can be read.
unibi_term* open_entry(const SearchFolder& folder, const char* name) {
    const auto first = static_cast<unsigned char>(name[0]);
    char letter[2][3] = {{static_cast<char>(first), '\0'}, {}};
    std::snprintf(letter[1], sizeof letter[1], "%02x", first);
    for (const char* sub : letter) {
        char path[4096];
        const int n =
            std::snprintf(path, sizeof path, "%.*s%s/%s/%s", static_cast<int>(folder.length),
                          folder.text, folder.suffix, sub, name);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) continue;
        if (unibi_term* ut = unibi_from_file(path)) return ut;
    }
    return nullptr;
}

// The first entry of the search that reads; a folder that is not there,
// cannot be entered or holds no such entry is passed over.
unibi_term* find_entry(const char* name, const TerminfoPlaces& places) {
    // A name is one file's name, never a path.
    if (std::strchr(name, '/') != nullptr) return nullptr;
    const SearchFolders folders = terminfo_search_order(places);
    for (int i = 0; i < folders.count; ++i) {
        if (unibi_term* ut = open_entry(folders.folder[i], name)) return ut;
    }
    return nullptr;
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

DescriptionStatus load_description(const char* term_name, TerminalDescription& out) {
    return load_description(term_name, terminfo_places_from_environment(), out);
}

DescriptionStatus load_description(const char* term_name, const TerminfoPlaces& places,
                                   TerminalDescription& out) {
    out = TerminalDescription{};
    if (term_name == nullptr) term_name = std::getenv("TERM");
    if (term_name == nullptr || term_name[0] == '\0') return DescriptionStatus::no_term;
    std::strncpy(out.name, term_name, sizeof out.name - 1);
    unibi_term* ut = find_entry(term_name, places);
    if (ut == nullptr) return DescriptionStatus::unknown_terminal;
    DescriptionStatus status = DescriptionStatus::ok;
    for (const CapEntry& e : cap_table) {
        const char* value =
            e.id == unibi_string_begin_ ? extended_string(ut, e.name) : unibi_get_str(ut, e.id);
        if (!set_capability(out, e.cap, value)) status = DescriptionStatus::too_large;
    }
    const int colours = unibi_get_num(ut, unibi_max_colors);
    out.colours = colours > 0 ? colours : 0;
    out.bce = unibi_get_bool(ut, unibi_back_color_erase) > 0;
    out.am = unibi_get_bool(ut, unibi_auto_right_margin) > 0;
    out.xenl = unibi_get_bool(ut, unibi_eat_newline_glitch) > 0;
    out.meta_key = unibi_get_bool(ut, unibi_has_meta_key) > 0;
    out.mouse = unibi_get_str(ut, unibi_key_mouse) != nullptr;
    out.xterm_like = extended_flag(ut, "XT");
    unibi_destroy(ut);
    if (status == DescriptionStatus::ok && !has(out, Cap::cup))
        status = DescriptionStatus::no_cursor_address;
    return status;
}

std::size_t expand(const TerminalDescription& d, Cap cap, int p1, int p2, char* out,
                   std::size_t size) {
    if (!has(d, cap)) return 0;
    unibi_var_t params[9] = {};
    params[0] = unibi_var_from_num(p1);
    params[1] = unibi_var_from_num(p2);
    const std::size_t n = unibi_run(capability(d, cap), params, out, size);
    return n <= size ? n : 0;
}

}  // namespace pellix
