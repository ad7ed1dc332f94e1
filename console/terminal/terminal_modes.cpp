#include "console/terminal/terminal_modes.h"

#include <cstring>

namespace pellix {

namespace {

// Terminal families by their TERM name (the name itself, or it followed by
// '-'). The one place where terminal names are written.
struct Family {
    const char* name;
    bool xterm_modes;      // takes xterm's private modes and answers DECRQM
    bool blink_is_bright;  // the blink attribute shows as a bright background
};
constexpr Family families[] = {
    {"xterm", true, false},  // xterm, and terminals that go by its name
    {"linux", false, true},  // the Linux console: the p of a question would show
};

Family family_of(const char* term_name) {
    for (const Family& f : families) {
        const std::size_t n = std::strlen(f.name);
        if (std::strncmp(term_name, f.name, n) == 0 &&
            (term_name[n] == '\0' || term_name[n] == '-'))
            return f;
    }
    return Family{"", false, false};
}

// What a mode is for, and so what the terminal needs for it to matter.
enum class Need : std::uint8_t { meta_key, wheel };

struct ModeRow {
    std::uint16_t number;
    Need need;
};
// Meta and Alt send an Esc prefix (so Alt-1 is Esc 1 whatever the terminal's
// settings); the wheel sends Up and Down in the alternate screen.
constexpr ModeRow mode_table[] = {
    {1036, Need::meta_key}, {1039, Need::meta_key}, {1007, Need::wheel}};
static_assert(sizeof mode_table / sizeof mode_table[0] <= TerminalModes::capacity);

bool matters(const TerminalDescription& d, Need need) {
    switch (need) {
        case Need::meta_key: return d.meta_key;
        case Need::wheel: return d.mouse && has(d, Cap::smcup);
    }
    return false;
}

void add(ModeBytes& b, const char* text, std::size_t n) {
    if (b.length + n > ModeBytes::capacity) return;
    std::memcpy(b.bytes + b.length, text, n);
    b.length += n;
}

// CSI ? number, then the final bytes.
void add_private(ModeBytes& b, std::uint16_t number, const char* final) {
    char tmp[16] = "\033[?";
    std::size_t n = 3;
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number = static_cast<std::uint16_t>(number / 10);
    } while (number != 0);
    while (count > 0)
        tmp[n++] = digits[--count];
    const std::size_t f = std::strlen(final);
    std::memcpy(tmp + n, final, f);
    add(b, tmp, n + f);
}

}  // namespace

TerminalModes plan_modes(const TerminalDescription& d, bool under_tmux) {
    TerminalModes m;
    // tmux passes a cursor shape on to its own terminal.
    m.shape_cursor = has(d, Cap::Ss) || under_tmux;
    // tmux neither answers DECRQM nor passes these modes on.
    if (under_tmux || !(d.xterm_like || family_of(d.name).xterm_modes)) return m;
    for (const ModeRow& row : mode_table) {
        if (matters(d, row.need)) m.modes[m.count++].number = row.number;
    }
    return m;
}

ModeBytes mode_queries(TerminalModes& m) {
    ModeBytes b;
    if (m.count == 0) return b;
    for (int i = 0; i < m.count; ++i)
        add_private(b, m.modes[i].number, "$p");
    add(b, "\033[c", 3);
    m.awaiting = true;
    return b;
}

ModeBytes note_reply(TerminalModes& m, const TerminalReply& r) {
    ModeBytes b;
    if (!m.awaiting) return b;
    if (r.kind == TerminalReply::Kind::attributes) {
        m.awaiting = false;
        return b;
    }
    for (int i = 0; i < m.count; ++i) {
        TerminalMode& mode = m.modes[i];
        if (mode.number != r.mode || mode.found != ModeFound::unknown) continue;
        mode.found = r.value == 1   ? ModeFound::on
                     : r.value == 2 ? ModeFound::off
                                    : ModeFound::fixed;
        if (mode.found == ModeFound::off) add_private(b, mode.number, "h");
    }
    return b;
}

ModeBytes mode_switches(const TerminalModes& m, bool on) {
    ModeBytes b;
    for (int k = 0; k < m.count; ++k) {
        const TerminalMode& mode = m.modes[on ? k : m.count - 1 - k];
        if (mode.found == ModeFound::off) add_private(b, mode.number, on ? "h" : "l");
    }
    return b;
}

bool blink_is_bright(const TerminalDescription& d) {
    return family_of(d.name).blink_is_bright;
}

}  // namespace pellix
