#include "console/terminal/screen_writer.h"

#include <cstring>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/terminal/glyph_fallback.h"

namespace pellix {

namespace {

constexpr char underline_cursor[] = "\033[3 q";
constexpr char default_cursor[] = "\033[0 q";
constexpr int underline_cursor_style = 3;

// The most one cell can add: a move, a full attribute change (reset, four
// attributes, two colours), the line-drawing switch, margins off and on, the
// glyph; each piece at most max_string bytes.
constexpr std::size_t piece_limit = TerminalDescription::max_string;
static_assert(update_reserve >= 16 * piece_limit, "room for the largest cell");

// A candidate byte sequence, built before it is chosen.
struct Seq {
    char b[4 * piece_limit];
    std::size_t n = 0;
    bool ok = true;
};

void add(Seq& s, const char* p, std::size_t n) {
    if (!s.ok || s.n + n > sizeof s.b) {
        s.ok = false;
        return;
    }
    std::memcpy(s.b + s.n, p, n);
    s.n += n;
}

void add_cap(Seq& s, const TerminalDescription& d, Cap cap, int times = 1) {
    if (!has(d, cap)) {
        s.ok = false;
        return;
    }
    for (int i = 0; i < times && s.ok; ++i)
        add(s, capability(d, cap), capability_length(d, cap));
}

void add_expanded(Seq& s, const TerminalDescription& d, Cap cap, int p1, int p2 = 0) {
    char tmp[piece_limit];
    const std::size_t n = expand(d, cap, p1, p2, tmp, sizeof tmp);
    if (n == 0) {
        s.ok = false;
        return;
    }
    add(s, tmp, n);
}

const Seq& shorter(const Seq& a, const Seq& b) {
    if (!b.ok) return a;
    if (!a.ok) return b;
    return b.n < a.n ? b : a;
}

// n steps: the one-step form repeated, or the counted form.
Seq steps(const TerminalDescription& d, Cap one, Cap counted, int n) {
    Seq repeated, parm;
    if (n * capability_length(d, one) <= piece_limit) {
        add_cap(repeated, d, one, n);
    } else {
        repeated.ok = false;
    }
    add_expanded(parm, d, counted, n);
    return shorter(repeated, parm);
}

bool is_blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

// One update in progress.
struct Ctx {
    const TerminalDescription& d;
    const ScreenSetup& setup;
    const Frame& frame;
    WriterState& st;
    WriterOutput& out;
    AdapterKind kind;  // what this terminal can show of setup.kind
    std::size_t sgr_end = static_cast<std::size_t>(-1);  // where a pure SGR ends, to merge
    bool sgr_empty = false;                              // ... and whether it has no parameters
    bool cut = false;                                    // a piece did not fit: the state is unsure
};

bool room(const Ctx& c, std::size_t n) {
    return c.out.length + n <= c.out.limit;
}

void put(Ctx& c, const char* p, std::size_t n) {
    if (!room(c, n)) {
        c.cut = true;
        return;
    }
    std::memcpy(c.out.bytes + c.out.length, p, n);
    c.out.length += n;
}

void put_seq(Ctx& c, const Seq& s) {
    if (s.ok) put(c, s.b, s.n);
}

void put_cap(Ctx& c, Cap cap) {
    put(c, capability(c.d, cap), capability_length(c.d, cap));
}

// Where p..p+n ends in ESC [ digits-and-semicolons m, the offset of its parameters.
bool sgr_tail(const char* p, std::size_t n, std::size_t& params) {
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
    const bool pure = sgr_tail(p, n, params) && params == 2;
    if (pure && c.sgr_end == c.out.length) {
        const std::size_t count = n - 3;
        char joined[piece_limit + 2];
        std::size_t k = 0;
        if (c.sgr_empty) joined[k++] = '0';
        joined[k++] = ';';
        if (count == 0) joined[k++] = '0';
        std::memcpy(joined + k, p + 2, count + 1);
        k += count + 1;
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
        c.sgr_empty = params == n - 1;
    }
}

void put_sgr_cap(Ctx& c, Cap cap) {
    put_sgr(c, capability(c.d, cap), capability_length(c.d, cap));
}

void put_colour(Ctx& c, bool foreground, int colour) {
    char tmp[piece_limit];
    std::size_t n = 0;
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
    if (n > 0) put_sgr(c, tmp, n);
}

// The look a cell gets here: what the terminal can show of its attribute.
TerminalLook cell_look(const Ctx& c, Attribute attr) {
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

// A blank of this attribute can be made by erasing.
bool erasable(const Ctx& c, Attribute attr) {
    const TerminalLook t = cell_look(c, attr);
    return !t.reverse && !t.underline && !t.blink && (c.d.bce || t.bg < 0);
}

void note_reset(Ctx& c) {
    c.st.pen = TerminalLook{};
    c.st.pen_known = true;
    // Many terminals leave the line-drawing set in their reset (xterm, Linux).
    if (has(c.d, Cap::rmacs) &&
        std::strstr(capability(c.d, Cap::sgr0), capability(c.d, Cap::rmacs)) != nullptr)
        c.st.line_set = 0;
}

void set_pen(Ctx& c, const TerminalLook& want) {
    TerminalLook& pen = c.st.pen;
    if (c.st.pen_known && pen == want) return;
    const bool reset = !c.st.pen_known || (pen.bold && !want.bold) || (pen.blink && !want.blink) ||
                       (pen.reverse && !want.reverse) || (pen.underline && !want.underline) ||
                       (pen.fg >= 0 && want.fg < 0) || (pen.bg >= 0 && want.bg < 0);
    if (reset) {
        put_sgr_cap(c, Cap::sgr0);
        note_reset(c);
    }
    if (want.bold && !pen.bold) put_sgr_cap(c, Cap::bold);
    if (want.blink && !pen.blink) put_sgr_cap(c, Cap::blink);
    if (want.reverse && !pen.reverse) put_sgr_cap(c, Cap::rev);
    if (want.underline && !pen.underline) put_sgr_cap(c, Cap::smul);
    if (want.fg != pen.fg) put_colour(c, true, want.fg);
    if (want.bg != pen.bg) put_colour(c, false, want.bg);
    pen = want;
}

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
    return 0;
}

// What this terminal sends for a line-drawing character, or 0.
char acs_char(const TerminalDescription& d, char vt100) {
    if (vt100 == 0 || !has(d, Cap::smacs) || !has(d, Cap::rmacs)) return 0;
    const char* pairs = capability(d, Cap::acsc);
    const std::size_t n = capability_length(d, Cap::acsc);
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        if (pairs[i] == vt100) return pairs[i + 1];
    }
    return 0;
}

// A cell's bytes and whether they belong to the line-drawing set.
struct Glyph {
    char b[4];
    std::size_t n = 0;
    bool line = false;
};

Glyph glyph_of(const Ctx& c, const Cell& cell) {
    Glyph g;
    const bool invisible =
        terminal_look(cell.attr, c.kind, c.frame.bright_backgrounds, c.setup.blink_is_bright)
            .invisible;
    const std::uint8_t ch = invisible ? 0 : cell.ch;
    if (c.setup.utf8) {
        g.n = encode_utf8(cp437_glyphs[ch], g.b);
        return g;
    }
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
    if (c.st.line_set == (on ? 1 : 0)) return;
    if (on) {
        put_cap(c, Cap::smacs);
    } else if (has(c.d, Cap::rmacs)) {
        put_cap(c, Cap::rmacs);
    }
    c.st.line_set = on ? 1 : 0;
}

// Relative moves stop at the scroll region's edges, and a line feed on its
// bottom line scrolls: they may not cross an edge.
bool vertical_moves_allowed(const WriterState& st, int from, int to) {
    if (st.region_top < 0) return false;
    if (to > from) return !(from <= st.region_bottom && st.region_bottom < to);
    return !(to < st.region_top && st.region_top <= from);
}

Seq vertical_move(const Ctx& c, int from, int to) {
    Seq s;
    if (from == to) return s;
    Seq absolute;
    add_expanded(absolute, c.d, Cap::vpa, to);
    if (!vertical_moves_allowed(c.st, from, to)) return absolute;
    const Seq relative = to > from ? steps(c.d, Cap::cud1, Cap::cud, to - from)
                                   : steps(c.d, Cap::cuu1, Cap::cuu, from - to);
    return shorter(absolute, relative);
}

// from is -1 when the column is not known.
Seq horizontal_move(const Ctx& c, int from, int to) {
    Seq s;
    if (from == to) return s;
    Seq absolute, home;
    add_expanded(absolute, c.d, Cap::hpa, to);
    add_cap(home, c.d, Cap::cr);
    if (to > 0) {
        const Seq right = steps(c.d, Cap::cuf1, Cap::cuf, to);
        add(home, right.b, right.n);
        home.ok = home.ok && right.ok;
    }
    Seq best = shorter(absolute, home);
    if (from < 0) return best;
    const Seq relative = to > from ? steps(c.d, Cap::cuf1, Cap::cuf, to - from)
                                   : steps(c.d, Cap::cub1, Cap::cub, from - to);
    return shorter(best, relative);
}

Seq best_move(const Ctx& c, int line, int col) {
    Seq best;
    add_expanded(best, c.d, Cap::cup, line, col);
    if (line == 0 && col == 0) {
        Seq home;
        add_cap(home, c.d, Cap::home);
        best = shorter(best, home);
    }
    if (c.st.cursor_line >= 0) {
        const Seq v = vertical_move(c, c.st.cursor_line, line);
        const Seq h = horizontal_move(c, c.st.cursor_column, col);
        Seq both;
        both.ok = v.ok && h.ok;
        add(both, h.b, h.n);
        add(both, v.b, v.n);
        best = shorter(best, both);
    }
    return best;
}

void move_to(Ctx& c, int line, int col) {
    if (c.st.cursor_line == line && c.st.cursor_column == col) return;
    put_seq(c, best_move(c, line, col));
    c.st.cursor_line = line;
    c.st.cursor_column = col;
}

// Writes one cell at the cursor, which is at (line, col).
void put_cell(Ctx& c, int col, const Cell& cell) {
    const Glyph g = glyph_of(c, cell);
    const bool last = col == screen_columns - 1;
    const bool wraps_at_once = c.d.am && !c.d.xenl;
    if (last && wraps_at_once && !(has(c.d, Cap::rmam) && has(c.d, Cap::smam))) {
        return;  // the terminal would scroll: this cell stays unpainted
    }
    set_pen(c, cell_look(c, cell.attr));
    set_line_set(c, g.line);
    if (last && wraps_at_once) put_cap(c, Cap::rmam);
    put(c, g.b, g.n);
    if (last && wraps_at_once) put_cap(c, Cap::smam);
    // Past the last column the cursor waits for the next character: its
    // column is unsure, its line is not.
    c.st.cursor_column = last ? -1 : col + 1;
}

// Unchanged cells between the cursor and col that can be written again
// instead of moving: same look as the pen, same character set; their byte count.
bool rewrite_cost(const Ctx& c, const Cell* row, int col, std::size_t& bytes) {
    bytes = 0;
    if (c.st.cursor_column < 0 || c.st.cursor_column >= col || !c.st.pen_known) return false;
    for (int k = c.st.cursor_column; k < col; ++k) {
        if (cell_look(c, row[k].attr) != c.st.pen) return false;
        const Glyph g = glyph_of(c, row[k]);
        if ((g.line ? 1 : 0) != c.st.line_set) return false;
        bytes += g.n;
    }
    return true;
}

void go_to_cell(Ctx& c, int line, const Cell* row, int col) {
    if (c.st.cursor_line == line && c.st.cursor_column == col) return;
    const Seq move = best_move(c, line, col);
    std::size_t bytes = 0;
    if (c.st.cursor_line == line && rewrite_cost(c, row, col, bytes) &&
        (!move.ok || bytes <= move.n)) {
        for (int k = c.st.cursor_column; k < col; ++k)
            put_cell(c, k, row[k]);
        return;
    }
    put_seq(c, move);
    c.st.cursor_line = line;
    c.st.cursor_column = col;
}

// False when the output filled up; what was written is recorded.
bool write_row(Ctx& c, int row) {
    const int line = row - c.setup.first_row;
    const Cell* next = c.frame.cells + (row - 1) * screen_columns;
    Cell* shown = c.st.shown + (row - 1) * screen_columns;
    bool& known = c.st.row_known[row - 1];
    if (known && std::memcmp(next, shown, sizeof(Cell) * screen_columns) == 0) return true;
    bool changed[screen_columns];
    for (int col = 0; col < screen_columns; ++col)
        changed[col] = !known || next[col] != shown[col];

    // Trailing blanks of one attribute go by erasing when that is shorter.
    int erase_from = screen_columns;
    const Attribute tail = next[screen_columns - 1].attr;
    if (has(c.d, Cap::el) && is_blank(next[screen_columns - 1].ch) && erasable(c, tail) &&
        (c.setup.columns == screen_columns || cell_look(c, tail).bg < 0)) {
        int run = screen_columns - 1;
        while (run > 0 && is_blank(next[run - 1].ch) && next[run - 1].attr == tail)
            --run;
        int first = -1, count = 0;
        for (int col = run; col < screen_columns; ++col) {
            if (!changed[col]) continue;
            if (first < 0) first = col;
            ++count;
        }
        if (count > 0 && static_cast<std::size_t>(count) >= capability_length(c.d, Cap::el))
            erase_from = first;
    }

    for (int col = 0; col < erase_from; ++col) {
        if (!changed[col]) continue;
        if (!room(c, update_reserve)) return false;
        go_to_cell(c, line, next, col);
        put_cell(c, col, next[col]);
        shown[col] = next[col];
    }
    if (erase_from < screen_columns) {
        if (!room(c, update_reserve)) return false;
        go_to_cell(c, line, next, erase_from);
        set_pen(c, cell_look(c, tail));
        put_cap(c, Cap::el);
        for (int col = erase_from; col < screen_columns; ++col)
            shown[col] = next[col];
    }
    known = true;
    return true;
}

// Roughly the bytes a row costs: each cell that differs, a move for each run
// of them, an erase for a changed blank tail. shown is null when unknown.
int row_cost(const Ctx& c, const Cell* next, const Cell* shown) {
    int tail = screen_columns;
    const Attribute attr = next[screen_columns - 1].attr;
    if (has(c.d, Cap::el) && is_blank(next[screen_columns - 1].ch) && erasable(c, attr)) {
        while (tail > 0 && is_blank(next[tail - 1].ch) && next[tail - 1].attr == attr)
            --tail;
    }
    constexpr int move_cost = 6, erase_cost = 4;
    int cost = 0;
    bool in_run = false;
    for (int col = 0; col < screen_columns; ++col) {
        const bool differs = shown == nullptr || next[col] != shown[col];
        if (col >= tail) {
            if (differs) return cost + (in_run ? 0 : move_cost) + erase_cost;
            continue;
        }
        if (differs) cost += in_run ? 1 : move_cost + 1;
        in_run = differs;
    }
    return cost;
}

// The cost of rows top..bottom as they are (shift 0) or moved by shift.
int block_cost(const Ctx& c, int top, int bottom, int shift) {
    int total = 0;
    for (int row = top; row <= bottom; ++row) {
        const int from = row + shift;
        const bool known = from >= top && from <= bottom && c.st.row_known[from - 1];
        total += row_cost(c, c.frame.cells + (row - 1) * screen_columns,
                          known ? c.st.shown + (from - 1) * screen_columns : nullptr);
    }
    return total;
}

void shift_rows(WriterState& st, int top, int bottom, int n) {
    const int count = bottom - top + 1 - (n > 0 ? n : -n);
    Cell* base = st.shown + (top - 1) * screen_columns;
    if (n > 0) {
        std::memmove(base, base + n * screen_columns, sizeof(Cell) * screen_columns * count);
        std::memmove(st.row_known + top - 1, st.row_known + top - 1 + n, count);
        for (int row = bottom - n + 1; row <= bottom; ++row)
            st.row_known[row - 1] = false;
    } else {
        std::memmove(base - n * screen_columns, base, sizeof(Cell) * screen_columns * count);
        std::memmove(st.row_known + top - 1 - n, st.row_known + top - 1, count);
        for (int row = top; row < top - n; ++row)
            st.row_known[row - 1] = false;
    }
}

void set_region(Ctx& c, int top, int bottom) {
    if (c.st.region_top == top && c.st.region_bottom == bottom) return;
    Seq s;
    add_expanded(s, c.d, Cap::csr, top, bottom);
    put_seq(c, s);
    c.st.region_top = top;
    c.st.region_bottom = bottom;
    c.st.region_changed = !(top == 0 && bottom == c.setup.lines - 1);
    c.st.region_lines = c.setup.lines;
    // The cursor goes home on most terminals, elsewhere it stays: unsure.
    c.st.cursor_line = c.st.cursor_column = -1;
}

void put_lines(Ctx& c, Cap one, Cap counted, int n) {
    put_seq(c, steps(c.d, one, counted, n));
}

// The block of rows moved by the hint: scroll the terminal's lines as well,
// when that leaves fewer cells to write.
void apply_hint(Ctx& c) {
    const ScrollHint& h = c.frame.scroll;
    const int top = h.top > c.setup.first_row ? h.top : c.setup.first_row;
    const int bottom = h.bottom < screen_rows ? h.bottom : screen_rows;
    const int n = h.lines;
    const int moved = n > 0 ? n : -n;
    if (n == 0 || top >= bottom || moved > bottom - top) return;
    constexpr int scroll_cost = 12;  // a region, a move, a line feed
    if (block_cost(c, top, bottom, n) + scroll_cost >= block_cost(c, top, bottom, 0)) return;
    const int t = top - c.setup.first_row, b = bottom - c.setup.first_row;
    // Lines scroll in with the pen's background, across the whole width.
    if (c.setup.columns != screen_columns && c.st.pen_known && c.st.pen.bg >= 0)
        set_pen(c, TerminalLook{});
    const bool by_region = has(c.d, Cap::csr) && (n > 0 ? has(c.d, Cap::ind) || has(c.d, Cap::indn)
                                                        : has(c.d, Cap::ri) || has(c.d, Cap::rin));
    const bool by_lines = (has(c.d, Cap::il1) || has(c.d, Cap::il)) &&
                          (has(c.d, Cap::dl1) || has(c.d, Cap::dl)) && c.st.region_top == 0 &&
                          c.st.region_bottom == c.setup.lines - 1;
    if (by_region) {
        set_region(c, t, b);
        move_to(c, n > 0 ? b : t, 0);
        if (n > 0) {
            put_lines(c, Cap::ind, Cap::indn, moved);
        } else {
            put_lines(c, Cap::ri, Cap::rin, moved);
        }
    } else if (by_lines) {
        // Delete at one edge and insert at the other: the lines below the
        // block go up and come back down.
        const bool at_bottom = b == c.setup.lines - 1;
        if (n > 0) {
            move_to(c, t, 0);
            put_lines(c, Cap::dl1, Cap::dl, moved);
            if (!at_bottom) {
                move_to(c, b - moved + 1, 0);
                put_lines(c, Cap::il1, Cap::il, moved);
            }
        } else {
            if (!at_bottom) {
                move_to(c, b - moved + 1, 0);
                put_lines(c, Cap::dl1, Cap::dl, moved);
            }
            move_to(c, t, 0);
            put_lines(c, Cap::il1, Cap::il, moved);
        }
    } else {
        return;
    }
    shift_rows(c.st, top, bottom, n);
}

// A fresh start: known attributes, a whole-screen region, a cleared screen in
// the colour most blanks have.
void start_repaint(Ctx& c) {
    WriterState& st = c.st;
    st.valid = true;
    st.setup = c.setup;
    st.bright_backgrounds = c.frame.bright_backgrounds;
    st.pen_known = false;
    st.line_set = -1;
    st.cursor_line = st.cursor_column = -1;
    for (bool& k : st.row_known)
        k = false;
    if (has(c.d, Cap::csr)) {
        // A region of ours is kept; one nobody knows is reset.
        if (st.region_top < 0) set_region(c, 0, c.setup.lines - 1);
    } else {
        st.region_top = 0;
        st.region_bottom = c.setup.lines - 1;
    }
    // Erasing in a colour would colour the terminal beyond the picture too.
    const bool fits =
        c.setup.columns == screen_columns && c.setup.lines == screen_rows - c.setup.first_row + 1;
    int count[256] = {};
    for (int row = c.setup.first_row; row <= screen_rows; ++row) {
        for (int col = 0; col < screen_columns; ++col) {
            const Cell& cell = c.frame.cells[(row - 1) * screen_columns + col];
            if (is_blank(cell.ch)) ++count[cell.attr];
        }
    }
    int fill = -1;
    for (int a = 0; a < 256; ++a) {
        if (count[a] > 0 && erasable(c, static_cast<Attribute>(a)) &&
            (fits || cell_look(c, static_cast<Attribute>(a)).bg < 0) &&
            (fill < 0 || count[a] > count[fill]))
            fill = a;
    }
    set_pen(c, fill >= 0 ? cell_look(c, static_cast<Attribute>(fill)) : TerminalLook{});
    if (has(c.d, Cap::clear)) {
        put_cap(c, Cap::clear);
        st.cursor_line = st.cursor_column = 0;
    } else if (has(c.d, Cap::ed)) {
        move_to(c, 0, 0);
        put_cap(c, Cap::ed);
    } else {
        return;
    }
    if (fill < 0) return;
    for (int row = c.setup.first_row; row <= screen_rows; ++row) {
        for (int col = 0; col < screen_columns; ++col)
            st.shown[(row - 1) * screen_columns + col] = Cell{' ', static_cast<Attribute>(fill)};
        st.row_known[row - 1] = true;
    }
}

AdapterKind shown_kind(const TerminalDescription& d, AdapterKind kind) {
    if (kind >= 2 && (d.colours < 8 || !has(d, Cap::setaf) || !has(d, Cap::setab))) return 1;
    if (kind == 3 && d.colours < 16) return 2;
    return kind;
}

bool append_all(WriterOutput& out, const Seq& s) {
    if (!s.ok || out.length + s.n > out.limit) return false;
    std::memcpy(out.bytes + out.length, s.b, s.n);
    out.length += s.n;
    return true;
}

void add_region_reset(Seq& s, const TerminalDescription& d, const WriterState& st) {
    if (st.region_changed && has(d, Cap::csr)) add_expanded(s, d, Cap::csr, 0, st.region_lines - 1);
}

}  // namespace

bool compose_update(const TerminalDescription& d, const ScreenSetup& setup, const Frame& frame,
                    WriterState& state, WriterOutput& out) {
    Ctx c{d, setup, frame, state, out, shown_kind(d, setup.kind)};
    if (!room(c, update_reserve)) return false;
    // A new size may have reset the terminal's region and moved its cursor.
    if (state.valid && !(state.setup == setup)) invalidate(state);
    if (!state.valid || state.bright_backgrounds != frame.bright_backgrounds) {
        start_repaint(c);
    } else {
        apply_hint(c);
    }
    const bool cursor_wanted = frame.cursor_visible && frame.cursor_row >= setup.first_row &&
                               frame.cursor_row <= screen_rows && frame.cursor_col >= 1 &&
                               frame.cursor_col <= screen_columns;
    if (!cursor_wanted && state.cursor_shown != 0) {
        if (has(d, Cap::civis)) put_cap(c, Cap::civis);
        state.cursor_shown = 0;
    }
    bool whole = true;
    for (int row = setup.first_row; row <= screen_rows && whole; ++row)
        whole = write_row(c, row);
    whole = whole && room(c, update_reserve);
    if (whole && cursor_wanted) {
        move_to(c, frame.cursor_row - setup.first_row, frame.cursor_col - 1);
        if (state.cursor_shown != 1) {
            if (has(d, Cap::cnorm)) put_cap(c, Cap::cnorm);
            state.cursor_shown = 1;
        }
    }
    if (c.cut) {
        // A piece went missing: nothing the state says can be trusted.
        invalidate(state);
        return false;
    }
    return whole;
}

void invalidate(WriterState& state) {
    state.valid = false;
    state.pen_known = false;
    state.line_set = -1;
    state.cursor_line = state.cursor_column = -1;
    state.cursor_shown = -1;
    state.region_top = state.region_bottom = -1;
}

bool append_region_reset(const TerminalDescription& d, WriterState& state, WriterOutput& out) {
    Seq s;
    add_region_reset(s, d, state);
    if (!append_all(out, s)) return false;
    if (state.region_changed) {
        state.region_changed = false;
        state.region_top = state.region_bottom = -1;
        state.cursor_line = state.cursor_column = -1;
    }
    return true;
}

bool append_enter(const TerminalDescription& d, const TerminalModes& modes, WriterState& state,
                  WriterOutput& out) {
    Seq s;
    if (has(d, Cap::smcup)) add_cap(s, d, Cap::smcup);
    if (has(d, Cap::smkx)) add_cap(s, d, Cap::smkx);
    if (has(d, Cap::enacs)) add_cap(s, d, Cap::enacs);
    const ModeBytes on = mode_switches(modes, true);
    add(s, on.bytes, on.length);
    if (modes.shape_cursor) {
        if (has(d, Cap::Ss)) {
            add_expanded(s, d, Cap::Ss, underline_cursor_style);
        } else {
            add(s, underline_cursor, sizeof underline_cursor - 1);
        }
    }
    if (!append_all(out, s)) return false;
    invalidate(state);
    return true;
}

bool append_leave(const TerminalDescription& d, const TerminalModes& modes, WriterState& state,
                  WriterOutput& out) {
    Seq s;
    add_region_reset(s, d, state);
    if (has(d, Cap::sgr0)) add_cap(s, d, Cap::sgr0);
    if (has(d, Cap::cnorm)) add_cap(s, d, Cap::cnorm);
    if (modes.shape_cursor) add(s, default_cursor, sizeof default_cursor - 1);
    const ModeBytes off = mode_switches(modes, false);
    add(s, off.bytes, off.length);
    if (has(d, Cap::rmkx)) add_cap(s, d, Cap::rmkx);
    if (has(d, Cap::rmcup)) {
        add_cap(s, d, Cap::rmcup);
    } else if (state.setup.lines > 0) {
        // The picture stays: the shell goes on below it, on the last line.
        add_expanded(s, d, Cap::cup, state.setup.lines - 1, 0);
    }
    if (!append_all(out, s)) return false;
    state.region_changed = false;
    invalidate(state);
    return true;
}

}  // namespace pellix
