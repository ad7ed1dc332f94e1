/*
 * Takes the terminal's drawing attributes from the recorded pen to a wanted TerminalLook in few
 * bytes. cell_look trims an attribute's look to the capabilities present. set_pen sends sgr0 when
 * any attribute must go off, then the attributes to turn on, then the colours. put_sgr merges
 * back-to-back pure ESC[...m sequences into one, using c.sgr_end and c.sgr_empty to know where the
 * last one ended and whether it had no parameters.
 */
#include "console/terminal/writer_pen.h"

#include <cstring>

namespace pellix::writer {

namespace {

// Where p..p+n ends in ESC [ digits-and-semicolons m, the offset of its parameters.
bool sgr_tail(const char* p, std::size_t n, std::size_t& params) {
    // Scans back from the final 'm' over digits and semicolons. params ends up at the first
    // parameter byte.
    if (n < 3 || p[n - 1] != 'm') return false;
    std::size_t i = n - 1;
    while (i > 0 && ((p[i - 1] >= '0' && p[i - 1] <= '9') || p[i - 1] == ';'))
        --i;
    if (i < 2 || p[i - 1] != '[' || p[i - 2] != '\033') return false;
    params = i;
    return true;
}

// Attribute sequences in a row go out as one: ESC[1m ESC[34m is ESC[1;34m.
void put_sgr(Ctx& c, const char* p, std::size_t n) {
    std::size_t params = 0;
    // params == 2 means nothing comes before ESC [.
    const bool pure = sgr_tail(p, n, params) && params == 2;
    // A merge happens only when no byte has gone out since the last SGR ended.
    if (pure && c.sgr_end == c.out.length) {
        const std::size_t count = n - 3;
        char joined[piece_limit + 2];
        std::size_t k = 0;
        // An empty previous SGR meant a reset, so its 0 is written before the join.
        if (c.sgr_empty) joined[k++] = '0';
        joined[k++] = ';';
        if (count == 0) joined[k++] = '0';
        // Copies the parameters and the closing m. Example: after ESC[1m, ESC[34m gives joined
        // ";34m" with k 4, and the output ends in ESC[1;34m.
        std::memcpy(joined + k, p + 2, count + 1);
        k += count + 1;
        // k - 1 bytes are needed because one byte, the old m, is taken back first.
        if (room(c, k - 1)) {
            c.out.length -= 1;  // the 'm' that ended the last one
            put(c, joined, k);
            c.sgr_end = c.out.length;
            c.sgr_empty = false;
            return;
        }
    }
    put(c, p, n);
    if (sgr_tail(p, n, params)) {
        c.sgr_end = c.out.length;
        // sgr_empty is true when nothing sits between [ and m.
        c.sgr_empty = params == n - 1;
    }
}

void put_sgr_cap(Ctx& c, Cap cap) {
    put_sgr(c, capability(c.d, cap), capability_length(c.d, cap));
}

void put_colour(Ctx& c, bool foreground, int colour) {
    char tmp[piece_limit];
    std::size_t n = 0;
    // Colours 0..7 go through setaf or setab. Example: colour 12 in the foreground gives ESC[94m.
    if (colour < 8) {
        n = expand(c.d, foreground ? Cap::setaf : Cap::setab, colour, 0, tmp, sizeof tmp);
    } else {
        // Bright colours directly: shorter than most descriptions' forms.
        const char* prefix = foreground ? "\033[9" : "\033[10";
        n = std::strlen(prefix);
        std::memcpy(tmp, prefix, n);
        tmp[n++] = static_cast<char>('0' + colour - 8);
        tmp[n++] = 'm';
    }
    // A colour the description cannot expand yields 0 bytes and sends nothing.
    if (n > 0) put_sgr(c, tmp, n);
}

void note_reset(Ctx& c) {
    c.st.pen = TerminalLook{};
    c.st.pen_known = true;
    // Many terminals leave the line-drawing set in their reset (xterm, Linux).
    if (has(c.d, Cap::rmacs) &&
        std::strstr(capability(c.d, Cap::sgr0), capability(c.d, Cap::rmacs)) != nullptr)
        c.st.line_set = 0;
}

}  // namespace

AdapterKind shown_kind(const TerminalDescription& d, AdapterKind kind) {
    // Example: kind 3 with 8 colours and both setaf and setab becomes 2, and without setab it
    // becomes 1.
    if (kind >= 2 && (d.colours < 8 || !has(d, Cap::setaf) || !has(d, Cap::setab))) return 1;
    if (kind == 3 && d.colours < 16) return 2;
    return kind;
}

TerminalLook cell_look(const Ctx& c, Attribute attr) {
    // Without sgr0 an attribute could never be turned off again, so every cell gets the plain
    // look.
    if (!has(c.d, Cap::sgr0)) return TerminalLook{};
    TerminalLook t =
        terminal_look(attr, c.kind, c.frame.bright_backgrounds, c.setup.blink_is_bright);
    if (t.invisible) return TerminalLook{};
    t.bold = t.bold && has(c.d, Cap::bold);
    t.blink = t.blink && has(c.d, Cap::blink);
    t.reverse = t.reverse && has(c.d, Cap::rev);
    t.underline = t.underline && has(c.d, Cap::smul);
    return t;
}

bool erasable(const Ctx& c, Attribute attr) {
    const TerminalLook t = cell_look(c, attr);
    // Erasing draws plain blanks, so reverse, underline and blink blanks must be written. A
    // coloured background also needs bce.
    return !t.reverse && !t.underline && !t.blink && (c.d.bce || t.bg < 0);
}

void set_pen(Ctx& c, const TerminalLook& want) {
    TerminalLook& pen = c.st.pen;
    if (c.st.pen_known && pen == want) return;
    // SGR can only add, so losing an attribute or going back to a default colour (below 0) needs a
    // reset first.
    const bool reset = !c.st.pen_known || (pen.bold && !want.bold) || (pen.blink && !want.blink) ||
                       (pen.reverse && !want.reverse) || (pen.underline && !want.underline) ||
                       (pen.fg >= 0 && want.fg < 0) || (pen.bg >= 0 && want.bg < 0);
    if (reset) {
        put_sgr_cap(c, Cap::sgr0);
        note_reset(c);
    }
    // After a reset, note_reset has cleared pen, so these compare against the plain look.
    if (want.bold && !pen.bold) put_sgr_cap(c, Cap::bold);
    if (want.blink && !pen.blink) put_sgr_cap(c, Cap::blink);
    if (want.reverse && !pen.reverse) put_sgr_cap(c, Cap::rev);
    if (want.underline && !pen.underline) put_sgr_cap(c, Cap::smul);
    if (want.fg != pen.fg) put_colour(c, true, want.fg);
    if (want.bg != pen.bg) put_colour(c, false, want.bg);
    pen = want;
}

}  // namespace pellix::writer
