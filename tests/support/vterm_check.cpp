#include "tests/support/vterm_check.h"

#include <cstring>
#include <memory>
#include <sstream>

extern "C" {
#include <vterm.h>
}

#include "charset/cp437.h"
#include "console/terminal/glyph_fallback.h"
#include "console/terminal/screen_writer.h"
#include "console/terminal/terminal_description.h"

namespace pellix::test {
namespace {

// PC colour number to ANSI colour number: red and blue trade places.
constexpr int ansi_of_pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// What a cell should look like in the emulator. fg and bg -1: the
// terminal's own colours.
struct Expected {
    char32_t ch = ' ';
    int fg = -1, bg = -1;
    bool bold = false, blink = false, reverse = false, underline = false;
};

// The VT100 line-drawing character asked for by each shape of glyph_fallback.
char line_request(LineGlyph g) {
    constexpr struct {
        LineGlyph g;
        char c;
    } table[] = {
        {LineGlyph::hline, 'q'},    {LineGlyph::vline, 'x'},    {LineGlyph::ulcorner, 'l'},
        {LineGlyph::urcorner, 'k'}, {LineGlyph::llcorner, 'm'}, {LineGlyph::lrcorner, 'j'},
        {LineGlyph::ltee, 't'},     {LineGlyph::rtee, 'u'},     {LineGlyph::ttee, 'w'},
        {LineGlyph::btee, 'v'},     {LineGlyph::plus, 'n'},     {LineGlyph::board, 'h'},
        {LineGlyph::ckboard, 'a'},  {LineGlyph::block, '0'},    {LineGlyph::uarrow, '-'},
        {LineGlyph::darrow, '.'},   {LineGlyph::larrow, ','},   {LineGlyph::rarrow, '+'},
        {LineGlyph::degree, 'f'},   {LineGlyph::plminus, 'g'},  {LineGlyph::lequal, 'y'},
        {LineGlyph::gequal, 'z'},   {LineGlyph::pi, '{'},       {LineGlyph::sterling, '}'},
        {LineGlyph::bullet, '~'},   {LineGlyph::diamond, '`'},
    };
    for (const auto& e : table) {
        if (e.g == g) return e.c;
    }
    return 0;
}

// The DEC special graphics set as libvterm shows it (with the slanted forms
// of less-or-equal and greater-or-equal).
char32_t dec_graphic(char c) {
    constexpr char32_t set[] = {
        0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,  // ` a b c d e f g
        0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,  // h i j k l m n o
        0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,  // p q r s t u v w
        0x2502, 0x2A7D, 0x2A7E, 0x03C0, 0x2260, 0x00A3, 0x00B7,          // x y z { | } ~
    };
    if (c >= '`' && c <= '~') return set[c - '`'];
    return static_cast<char32_t>(c);
}

struct Model {
    const TerminalDescription& d;
    AdapterKind kind;  // as this terminal can show it
    bool utf8;
    bool blink_is_bright;
};

char32_t expected_char(const Model& m, std::uint8_t ch) {
    if (m.utf8) return ch == 0 ? U' ' : cp437_glyphs[ch];
    const char want = line_request(line_glyph_for(ch));
    const char* acsc = capability(m.d, Cap::acsc);
    if (want != 0 && has(m.d, Cap::smacs)) {
        for (std::size_t i = 0; i + 1 < capability_length(m.d, Cap::acsc); i += 2) {
            if (acsc[i] == want) return dec_graphic(acsc[i + 1]);
        }
    }
    return static_cast<char32_t>(ascii_glyph_for(ch));
}

Expected expected_cell(const Model& m, const Cell& cell, bool bright_backgrounds) {
    Expected e;
    const int a = cell.attr;
    const bool bit7 = (a & 0x80) != 0;
    e.ch = expected_char(m, cell.ch);
    if (m.kind == 1) {
        const int fg = a & 7, bg = (a >> 4) & 7;
        if (fg == 0 && bg == 0) {
            e.ch = U' ';
            return e;
        }
        e.reverse = fg == 0 && bg == 7;
        e.underline = fg == 1;
        e.bold = (a & 8) != 0;
        e.blink = bit7;
        return e;
    }
    const int bg = bright_backgrounds ? a >> 4 : (a >> 4) & 7;
    e.blink = bit7 && !bright_backgrounds;
    if (m.kind == 3) {
        e.fg = ansi_of_pc[a & 15];
        e.bg = ansi_of_pc[bg];
        return e;
    }
    e.fg = ansi_of_pc[a & 7];
    e.bold = (a & 8) != 0;
    e.bg = ansi_of_pc[bg & 7];
    if (bg >= 8 && m.blink_is_bright) e.blink = true;
    return e;
}

int colour_of(const VTermColor& c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    return -2;  // a colour the writer never sends
}

struct Emulator {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    bool cursor_visible = true;
    int moves = 0;

    static int on_prop(VTermProp prop, VTermValue* val, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<Emulator*>(user)->cursor_visible = val->boolean != 0;
        return 1;
    }
    static int on_moverect(VTermRect, VTermRect, void* user) {
        ++static_cast<Emulator*>(user)->moves;
        return 0;  // the screen then copies the cells itself
    }

    Emulator(int rows, bool utf8) {
        vt = vterm_new(rows, screen_columns);
        vterm_set_utf8(vt, utf8 ? 1 : 0);
        screen = vterm_obtain_screen(vt);
        static const VTermScreenCallbacks callbacks = {
            nullptr, on_moverect, nullptr, on_prop, nullptr, nullptr, nullptr, nullptr,
        };
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~Emulator() { vterm_free(vt); }
    void feed(const WriterOutput& out) { vterm_input_write(vt, out.bytes, out.length); }
};

std::string describe(const Expected& e) {
    std::ostringstream s;
    s << "U+" << std::hex << static_cast<unsigned>(e.ch) << std::dec << " fg " << e.fg << " bg "
      << e.bg << (e.bold ? " bold" : "") << (e.blink ? " blink" : "")
      << (e.reverse ? " reverse" : "") << (e.underline ? " underline" : "");
    return s.str();
}

// The first difference between the emulator and the cells, or "".
std::string compare(const Model& m, Emulator& em, const Cell* cells, const ScreenSetup& setup,
                    const Frame& frame) {
    for (int row = setup.first_row; row <= screen_rows; ++row) {
        for (int col = 1; col <= screen_columns; ++col) {
            const Cell& cell = cells[(row - 1) * screen_columns + col - 1];
            const Expected want = expected_cell(m, cell, frame.bright_backgrounds);
            VTermScreenCell vc;
            vterm_screen_get_cell(em.screen, VTermPos{row - setup.first_row, col - 1}, &vc);
            Expected got;
            got.ch = vc.chars[0] == 0 ? U' ' : vc.chars[0];
            got.fg = colour_of(vc.fg, true);
            got.bg = colour_of(vc.bg, false);
            got.bold = vc.attrs.bold;
            got.blink = vc.attrs.blink;
            got.reverse = vc.attrs.reverse;
            got.underline = vc.attrs.underline != 0;
            // A blank shows no foreground: erasing may leave any there.
            const bool blank = want.ch == U' ';
            const bool same = got.ch == want.ch && got.bg == want.bg && got.blink == want.blink &&
                              got.reverse == want.reverse && got.underline == want.underline &&
                              (blank || (got.fg == want.fg && got.bold == want.bold));
            if (!same) {
                std::ostringstream s;
                s << "row " << row << " column " << col << " (cell " << int(cell.ch) << " attr 0x"
                  << std::hex << int(cell.attr) << std::dec << "): want " << describe(want)
                  << ", emulator shows " << describe(got);
                return s.str();
            }
        }
    }
    const bool wanted = frame.cursor_visible && frame.cursor_row >= setup.first_row;
    if (em.cursor_visible != wanted) return wanted ? "cursor hidden" : "cursor shown";
    if (wanted) {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(em.vt), &pos);
        if (pos.row != frame.cursor_row - setup.first_row || pos.col != frame.cursor_col - 1) {
            std::ostringstream s;
            s << "cursor at line " << pos.row << " column " << pos.col << ", want row "
              << int(frame.cursor_row) << " column " << int(frame.cursor_col);
            return s.str();
        }
    }
    return "";
}

// The edits a byte stream asks for.
struct Editor {
    Cell cells[screen_cells];
    Frame frame;
    const std::function<int()>& next_byte;
    bool ended = false;

    int take(int modulo) {
        const int b = next_byte();
        if (b < 0) {
            ended = true;
            return 0;
        }
        return b % modulo;
    }
    Cell& at(int row, int col) { return cells[(row - 1) * screen_columns + col - 1]; }

    // A hint that matches the edits: moves of one block in one direction add up.
    void note_move(int top, int bottom, int lines) {
        ScrollHint& h = frame.scroll;
        if (h.lines == 0) {
            h = ScrollHint{static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(bottom),
                           static_cast<std::int8_t>(lines)};
        } else if (h.top == top && h.bottom == bottom && (h.lines > 0) == (lines > 0)) {
            h.lines = static_cast<std::int8_t>(h.lines + lines);
        } else {
            h = ScrollHint{};
            moved_twice = true;
        }
    }
    bool moved_twice = false;

    // The viewer's delete_line (lines 1) or insert_line (-1) on rows top..bottom.
    void move_rows(int top, int bottom, int lines, Attribute fill) {
        Cell* base = cells + (top - 1) * screen_columns;
        const int count = bottom - top;
        if (lines > 0) {
            std::memmove(base, base + screen_columns, sizeof(Cell) * screen_columns * count);
        } else {
            std::memmove(base + screen_columns, base, sizeof(Cell) * screen_columns * count);
        }
        const int fresh = lines > 0 ? bottom : top;
        for (int col = 1; col <= screen_columns; ++col)
            at(fresh, col) = Cell{' ', fill};
        // The new line's text, as the viewer paints it.
        const int length = take(60);
        const std::uint8_t first = static_cast<std::uint8_t>(take(256));
        for (int col = 1; col <= length; ++col)
            at(fresh, col) = Cell{static_cast<std::uint8_t>(first + col), fill};
        if (!moved_twice) note_move(top, bottom, lines);
    }
};

void fill_screen(Cell* cells) {
    // A text window, a title and a status row, as the viewer starts.
    for (int row = 1; row <= screen_rows; ++row) {
        const Attribute attr = row == 1 || row == screen_rows ? 0x70 : 0x1F;
        for (int col = 1; col <= screen_columns; ++col) {
            const char* text = "The quick brown fox jumps over the lazy dog. ";
            const int length = static_cast<int>(std::strlen(text));
            const std::uint8_t ch = row % 3 == 0 ? ' ' : text[(col + row) % length];
            cells[(row - 1) * screen_columns + col - 1] =
                Cell{col > 60 ? std::uint8_t(' ') : ch, attr};
        }
    }
}

}  // namespace

EmulatorResult run_against_emulator(const EmulatorRun& run, const std::function<int()>& next_byte,
                                    int max_frames) {
    EmulatorResult result;
    auto d = std::make_unique<TerminalDescription>();
    const DescriptionStatus status = load_description(run.term, *d);
    if (status != DescriptionStatus::ok) {
        result.failure = std::string("cannot load ") + run.term + ": " + status_text(status);
        return result;
    }
    ScreenSetup setup;
    setup.kind = run.kind;
    setup.utf8 = run.utf8;
    setup.blink_is_bright = run.blink_is_bright;
    setup.lines = run.lines;
    setup.first_row = run.lines >= screen_rows ? 1 : 2;
    AdapterKind shown_kind = run.kind;
    if (shown_kind == 3 && d->colours < 16) shown_kind = 2;
    const Model model{*d, shown_kind, run.utf8, run.blink_is_bright};

    auto em = std::make_unique<Emulator>(run.lines, run.utf8);
    auto state = std::make_unique<WriterState>();
    auto out = std::make_unique<WriterOutput>();
    if (run.limit != 0) out->limit = run.limit;
    auto ed = std::unique_ptr<Editor>(new Editor{{}, {}, next_byte});
    fill_screen(ed->cells);
    ed->frame.cells = ed->cells;

    append_enter(*d, plan_modes(*d, false), *state, *out);
    em->feed(*out);
    out->length = 0;

    while (!ed->ended && result.frames < max_frames) {
        // Edits until the next update.
        bool update = false;
        while (!update && !ed->ended) {
            switch (ed->take(12)) {
                case 0: {  // a run of text
                    const int row = 1 + ed->take(screen_rows), col = 1 + ed->take(screen_columns);
                    const int length = 1 + ed->take(24);
                    const std::uint8_t ch = static_cast<std::uint8_t>(ed->take(256));
                    const Attribute attr = static_cast<Attribute>(ed->take(256));
                    for (int k = 0; k < length && col + k <= screen_columns; ++k)
                        ed->at(row, col + k) = Cell{static_cast<std::uint8_t>(ch + k), attr};
                    break;
                }
                case 1: {  // a panel: a box of blanks in one attribute
                    const int top = 1 + ed->take(screen_rows), left = 1 + ed->take(screen_columns);
                    const int height = 1 + ed->take(12), width = 1 + ed->take(50);
                    const Attribute attr = static_cast<Attribute>(ed->take(256));
                    for (int row = top; row < top + height && row <= screen_rows; ++row) {
                        for (int col = left; col < left + width && col <= screen_columns; ++col)
                            ed->at(row, col) = Cell{
                                static_cast<std::uint8_t>(col == left || row == top ? 0xC4 : ' '),
                                attr};
                    }
                    break;
                }
                case 2:
                case 3:
                case 4: {  // a line moved in the text window
                    const int top = 2 + ed->take(8), bottom = 24 - ed->take(8);
                    ed->move_rows(top, bottom, ed->take(2) == 0 ? 1 : -1,
                                  static_cast<Attribute>(ed->take(3) == 0 ? ed->take(256) : 0x1F));
                    break;
                }
                case 5: {  // the status row's digits
                    const int value = ed->take(1000);
                    for (int k = 0; k < 3; ++k)
                        ed->at(screen_rows, 70 + k) =
                            Cell{static_cast<std::uint8_t>('0' + (k == 0   ? value / 100
                                                                  : k == 1 ? value / 10 % 10
                                                                           : value % 10)),
                                 0x70};
                    break;
                }
                case 6:
                    ed->frame.cursor_visible = ed->take(2) == 0;
                    ed->frame.cursor_row = static_cast<std::uint8_t>(1 + ed->take(screen_rows));
                    ed->frame.cursor_col = static_cast<std::uint8_t>(1 + ed->take(screen_columns));
                    break;
                case 7: ed->frame.bright_backgrounds = !ed->frame.bright_backgrounds; break;
                case 8:
                    if (ed->take(4) == 0) invalidate(*state);  // Ctrl-L
                    break;
                case 9: {  // a hint that need not match anything
                    const int top = 1 + ed->take(screen_rows);
                    ed->frame.scroll = ScrollHint{static_cast<std::uint8_t>(top),
                                                  static_cast<std::uint8_t>(top + ed->take(25)),
                                                  static_cast<std::int8_t>(ed->take(7) - 3)};
                    ed->moved_twice = true;
                    break;
                }
                default: update = true; break;
            }
        }
        em->moves = 0;
        Frame frame = ed->frame;
        int parts = 0;
        while (!compose_update(*d, setup, frame, *state, *out)) {
            result.bytes += out->length;
            em->feed(*out);
            out->length = 0;
            frame.scroll = ScrollHint{};
            if (++parts > 1000) {
                result.failure = "an update never completes";
                return result;
            }
        }
        result.bytes += out->length;
        em->feed(*out);
        out->length = 0;
        ++result.frames;
        if (em->moves > 0) ++result.scrolled_frames;
        ed->frame.scroll = ScrollHint{};
        ed->moved_twice = false;
        const std::string failure = compare(model, *em, ed->cells, setup, frame);
        if (!failure.empty()) {
            std::ostringstream s;
            s << run.term << " kind " << int(run.kind) << (run.utf8 ? " UTF-8" : " 8-bit")
              << " lines " << run.lines << ", frame " << result.frames << ": " << failure;
            result.failure = s.str();
            return result;
        }
    }
    append_leave(*d, plan_modes(*d, false), *state, *out);
    em->feed(*out);
    return result;
}

}  // namespace pellix::test
