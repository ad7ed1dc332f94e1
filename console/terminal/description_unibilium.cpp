// The descriptions read from the terminfo database through unibilium, and
// parameters run by unibi_run.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/terminal/terminal_description.h"

extern "C" {
#include <unibilium.h>
}

namespace pellix {

namespace {

// Pairs a Cap with the unibilium string it is read from.
struct CapId {
    Cap cap;
    unibi_string id;  // unibi_string_begin_ for an extended capability
};

// Must keep exactly one entry per Cap, at the Cap's own index; the static_assert below checks
// this.
constexpr CapId cap_ids[cap_count] = {
    {Cap::cup, unibi_cursor_address},
    {Cap::home, unibi_cursor_home},
    {Cap::cr, unibi_carriage_return},
    {Cap::cuf1, unibi_cursor_right},
    {Cap::cub1, unibi_cursor_left},
    {Cap::cuu1, unibi_cursor_up},
    {Cap::cud1, unibi_cursor_down},
    {Cap::cuf, unibi_parm_right_cursor},
    {Cap::cub, unibi_parm_left_cursor},
    {Cap::cuu, unibi_parm_up_cursor},
    {Cap::cud, unibi_parm_down_cursor},
    {Cap::hpa, unibi_column_address},
    {Cap::vpa, unibi_row_address},
    {Cap::csr, unibi_change_scroll_region},
    {Cap::ind, unibi_scroll_forward},
    {Cap::ri, unibi_scroll_reverse},
    {Cap::indn, unibi_parm_index},
    {Cap::rin, unibi_parm_rindex},
    {Cap::il1, unibi_insert_line},
    {Cap::dl1, unibi_delete_line},
    {Cap::il, unibi_parm_insert_line},
    {Cap::dl, unibi_parm_delete_line},
    {Cap::el, unibi_clr_eol},
    {Cap::ed, unibi_clr_eos},
    {Cap::clear, unibi_clear_screen},
    {Cap::sgr0, unibi_exit_attribute_mode},
    {Cap::bold, unibi_enter_bold_mode},
    {Cap::blink, unibi_enter_blink_mode},
    {Cap::rev, unibi_enter_reverse_mode},
    {Cap::smul, unibi_enter_underline_mode},
    {Cap::setaf, unibi_set_a_foreground},
    {Cap::setab, unibi_set_a_background},
    {Cap::smacs, unibi_enter_alt_charset_mode},
    {Cap::rmacs, unibi_exit_alt_charset_mode},
    {Cap::enacs, unibi_ena_acs},
    {Cap::acsc, unibi_acs_chars},
    {Cap::smam, unibi_enter_am_mode},
    {Cap::rmam, unibi_exit_am_mode},
    {Cap::civis, unibi_cursor_invisible},
    {Cap::cnorm, unibi_cursor_normal},
    {Cap::smcup, unibi_enter_ca_mode},
    {Cap::rmcup, unibi_exit_ca_mode},
    {Cap::smkx, unibi_keypad_xmit},
    {Cap::rmkx, unibi_keypad_local},
    {Cap::Ss, unibi_string_begin_},
};

// A constant expression, so a misordered or duplicated entry fails the build. With cap_count
// entries each at its own index, every Cap is loaded exactly once.
constexpr bool ids_in_order() {
    for (int i = 0; i < cap_count; ++i) {
        if (static_cast<int>(cap_ids[i].cap) != i) return false;
    }
    return true;
}
static_assert(ids_in_order(), "cap_ids follows the order of Cap");

// Extended strings have no fixed id, so they are found by a linear scan of the names. The first
// match wins, and the result is null when the name is absent.
const char* extended_string(const unibi_term* ut, const char* name) {
    const std::size_t n = unibi_count_ext_str(ut);
    for (std::size_t i = 0; i < n; ++i) {
        const char* ext_name = unibi_get_ext_str_name(ut, i);
        if (ext_name != nullptr && std::strcmp(ext_name, name) == 0)
            return unibi_get_ext_str(ut, i);
    }
    return nullptr;
}

// An absent flag reads as unset. Only a positive value from unibi_get_ext_bool counts as set.
bool extended_flag(const unibi_term* ut, const char* name) {
    const std::size_t n = unibi_count_ext_bool(ut);
    for (std::size_t i = 0; i < n; ++i) {
        const char* ext_name = unibi_get_ext_bool_name(ut, i);
        if (ext_name != nullptr && std::strcmp(ext_name, name) == 0)
            return unibi_get_ext_bool(ut, i) > 0;
    }
    return false;
}

// Opens name's entry in folder: under its first letter (x/xterm), or that
// letter in hex (78/xterm) as on file systems that ignore case. Null where
// neither is there or can be read.
unibi_term* open_entry(const SearchFolder& folder, const char* name) {
    // find_entry only runs with a non-empty name, so first is never the terminator. For "xterm",
    // the two subfolders tried are "x" and "78".
    const auto first = static_cast<unsigned char>(name[0]);
    char letter[2][3] = {{static_cast<char>(first), '\0'}, {}};
    // Writes two hex digits plus the terminator, which fills letter[1]'s three chars.
    std::snprintf(letter[1], sizeof letter[1], "%02x", first);
    for (const char* sub : letter) {
        char path[4096];
        const int n =
            std::snprintf(path, sizeof path, "%.*s%s/%s/%s", static_cast<int>(folder.length),
                          folder.text, folder.suffix, sub, name);
        // A path that would be cut is skipped rather than opening some other, shorter path.
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof path) continue;
        // unibi_from_file gives null when the file is missing or unreadable, so the hex spelling
        // is tried next.
        if (unibi_term* ut = unibi_from_file(path)) return ut;
    }
    return nullptr;
}

// The first entry of the search that reads; a folder that is not there,
// cannot be entered or holds no such entry is passed over.
unibi_term* find_entry(const char* name, const TerminfoPlaces& places) {
    // A name is one file's name, never a path.
    if (std::strchr(name, '/') != nullptr) return nullptr;
    // The first folder in search order whose entry opens wins; later folders are not looked at.
    const SearchFolders folders = terminfo_search_order(places);
    for (int i = 0; i < folders.count; ++i) {
        if (unibi_term* ut = open_entry(folders.folder[i], name)) return ut;
    }
    return nullptr;
}

}  // namespace

DescriptionStatus load_description(const char* term_name, TerminalDescription& out) {
    return load_description(term_name, terminfo_places_from_environment(), out);
}

DescriptionStatus load_description(const char* term_name, const TerminfoPlaces& places,
                                   TerminalDescription& out) {
    // Resets out first, so a failed load leaves no values from a previous terminal.
    out = TerminalDescription{};
    if (term_name == nullptr) term_name = std::getenv("TERM");
    if (term_name == nullptr || term_name[0] == '\0') return DescriptionStatus::no_term;
    // out was just zeroed, and at most size-1 bytes are copied, so the name stays NUL-terminated
    // even when it is cut.
    std::strncpy(out.name, term_name, sizeof out.name - 1);
    // A name containing '/' is refused by find_entry, so it ends as unknown_terminal.
    unibi_term* ut = find_entry(term_name, places);
    if (ut == nullptr) return DescriptionStatus::unknown_terminal;
    DescriptionStatus status = DescriptionStatus::ok;
    for (const CapId& e : cap_ids) {
        // unibi_string_begin_ marks the one extended capability, which is looked up by its name.
        const char* value = e.id == unibi_string_begin_ ? extended_string(ut, cap_name(e.cap))
                                                        : unibi_get_str(ut, e.id);
        // A capability that does not fit marks the result too_large, but the loop goes on so the
        // rest still load.
        if (!set_capability(out, e.cap, value)) status = DescriptionStatus::too_large;
    }
    const int colours = unibi_get_num(ut, unibi_max_colors);
    // unibilium reports an absent number as negative; any count below 1 becomes 0.
    out.colours = colours > 0 ? colours : 0;
    out.bce = unibi_get_bool(ut, unibi_back_color_erase) > 0;
    out.am = unibi_get_bool(ut, unibi_auto_right_margin) > 0;
    out.xenl = unibi_get_bool(ut, unibi_eat_newline_glitch) > 0;
    out.meta_key = unibi_get_bool(ut, unibi_has_meta_key) > 0;
    out.mouse = unibi_get_str(ut, unibi_key_mouse) != nullptr;
    out.xterm_like = extended_flag(ut, "XT");
    // Every read of ut happens before this point.
    unibi_destroy(ut);
    // too_large takes precedence: a missing cup is only reported when everything else loaded.
    if (status == DescriptionStatus::ok && !has(out, Cap::cup))
        status = DescriptionStatus::no_cursor_address;
    return status;
}

std::size_t expand(const TerminalDescription& d, Cap cap, int p1, int p2, char* out,
                   std::size_t size) {
    if (!has(d, cap)) return 0;
    // unibi_run takes nine parameters; only the first two are used, and the rest stay zero.
    unibi_var_t params[9] = {};
    params[0] = unibi_var_from_num(p1);
    params[1] = unibi_var_from_num(p2);
    const std::size_t n = unibi_run(capability(d, cap), params, out, size);
    // unibi_run reports the length the whole expansion needs, which can exceed size. An expansion
    // that did not fit is returned as 0, like an absent capability.
    return n <= size ? n : 0;
}

}  // namespace pellix
