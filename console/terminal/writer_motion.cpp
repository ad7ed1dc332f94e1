/*
 * Picks cursor moves by building each candidate as a Seq and keeping the shorter one. The
 * candidates are the absolute cup, home for the origin, and a horizontal move joined to a vertical
 * move from the known cursor. Relative vertical steps are offered only when the recorded scroll
 * region lets them pass. set_region sends csr and marks the cursor unknown, so the next move falls
 * back to absolute forms.
 */
#include "console/terminal/writer_motion.h"

namespace pellix::writer {

namespace {

// Relative moves stop at the scroll region's edges, and a line feed on its
// bottom line scrolls: they may not cross an edge.
bool vertical_moves_allowed(const WriterState& st, int from, int to) {
    // region_top below 0 means the region is unknown, so only absolute moves are used.
    if (st.region_top < 0) return false;
    // Example: with region 0..19, a move down from 18 to 21 crosses the bottom and is refused,
    // while 18 to 19 is allowed.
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
    // Column 0 needs the carriage return alone.
    if (to > 0) {
        const Seq right = steps(c.d, Cap::cuf1, Cap::cuf, to);
        add(home, right.b, right.n);
        home.ok = home.ok && right.ok;
    }
    Seq best = shorter(absolute, home);
    // With the column unknown, only the absolute and carriage-return forms can be used.
    if (from < 0) return best;
    const Seq relative = to > from ? steps(c.d, Cap::cuf1, Cap::cuf, to - from)
                                   : steps(c.d, Cap::cub1, Cap::cub, from - to);
    return shorter(best, relative);
}

}  // namespace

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
        // The pair counts only if both halves can be expressed.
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

void set_region(Ctx& c, int top, int bottom) {
    if (c.st.region_top == top && c.st.region_bottom == bottom) return;
    Seq s;
    add_expanded(s, c.d, Cap::csr, top, bottom);
    put_seq(c, s);
    c.st.region_top = top;
    c.st.region_bottom = bottom;
    // Only a region other than the full screen is marked changed, and region_lines records the
    // screen size it was set for.
    c.st.region_changed = !(top == 0 && bottom == c.setup.lines - 1);
    c.st.region_lines = c.setup.lines;
    // The cursor goes home on most terminals, elsewhere it stays: unsure.
    c.st.cursor_line = c.st.cursor_column = -1;
}

}  // namespace pellix::writer
