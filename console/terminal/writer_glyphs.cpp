#include "console/terminal/writer_glyphs.h"

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/terminal/glyph_fallback.h"

namespace pellix::writer {

namespace {

// The VT100 line-drawing character of each shape (the terminal maps it through acsc).
char vt100_line_char(LineGlyph g) {
    switch (g) {
        case LineGlyph::hline: return 'q';
        case LineGlyph::vline: return 'x';
        case LineGlyph::ulcorner: return 'l';
        case LineGlyph::urcorner: return 'k';
        case LineGlyph::llcorner: return 'm';
        case LineGlyph::lrcorner: return 'j';
        case LineGlyph::ltee: return 't';
        case LineGlyph::rtee: return 'u';
        case LineGlyph::ttee: return 'w';
        case LineGlyph::btee: return 'v';
        case LineGlyph::plus: return 'n';
        case LineGlyph::board: return 'h';
        case LineGlyph::ckboard: return 'a';
        case LineGlyph::block: return '0';
        case LineGlyph::uarrow: return '-';
        case LineGlyph::darrow: return '.';
        case LineGlyph::larrow: return ',';
        case LineGlyph::rarrow: return '+';
        case LineGlyph::degree: return 'f';
        case LineGlyph::plminus: return 'g';
        case LineGlyph::lequal: return 'y';
        case LineGlyph::gequal: return 'z';
        case LineGlyph::pi: return '{';
        case LineGlyph::sterling: return '}';
        case LineGlyph::bullet: return '~';
        case LineGlyph::diamond: return '`';
        case LineGlyph::none: break;
    }
    // none and any unlisted shape give 0, which acs_char turns down at once.
    return 0;
}

// What this terminal sends for a line-drawing character, or 0.
char acs_char(const TerminalDescription& d, char vt100) {
    // Without both switching sequences the set could not be entered and left, so nothing maps.
    if (vt100 == 0 || !has(d, Cap::smacs) || !has(d, Cap::rmacs)) return 0;
    const char* pairs = capability(d, Cap::acsc);
    const std::size_t n = capability_length(d, Cap::acsc);
    // acsc is read as pairs: a VT100 character, then this terminal's character for it. An odd last
    // byte is ignored. Example: with pairs "qqxx", 'x' maps to 'x'.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        if (pairs[i] == vt100) return pairs[i + 1];
    }
    return 0;
}

}  // namespace

Glyph glyph_of(const Ctx& c, const Cell& cell) {
    Glyph g;
    const bool invisible =
        terminal_look(cell.attr, c.kind, c.frame.bright_backgrounds, c.setup.blink_is_bright)
            .invisible;
    // An invisible cell is drawn as character 0, whatever it holds.
    const std::uint8_t ch = invisible ? 0 : cell.ch;
    if (c.setup.utf8) {
        g.n = encode_utf8(cp437_glyphs[ch], g.b);
        return g;
    }
    // line stays 0 when the shape has no letter or the terminal maps none.
    const char line = acs_char(c.d, vt100_line_char(line_glyph_for(ch)));
    g.n = 1;
    if (line != 0) {
        g.b[0] = line;
        g.line = true;
    } else {
        g.b[0] = ascii_glyph_for(ch);
    }
    return g;
}

void set_line_set(Ctx& c, bool on) {
    // line_set is -1 when unknown, so the first call sends a switch whether on is true or false.
    if (c.st.line_set == (on ? 1 : 0)) return;
    if (on) {
        put_cap(c, Cap::smacs);
    } else if (has(c.d, Cap::rmacs)) {
        put_cap(c, Cap::rmacs);
    }
    c.st.line_set = on ? 1 : 0;
}

}  // namespace pellix::writer
