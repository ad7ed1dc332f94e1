/*
 * Mirrors a console scroll on the terminal when that costs fewer bytes. apply_hint clamps the
 * frame's scroll hint to the rows the terminal shows. It then prices writing the block's rows
 * where they stand against scrolling a copy of the writer state into a counting sink and writing
 * what still differs. scroll_rows uses a scroll region with index or reverse index, or else delete
 * and insert line, and shift_rows moves the record of shown cells and known rows to match.
 */
#include "console/terminal/writer_scroll.h"

#include <cstring>

#include "console/terminal/writer_motion.h"
#include "console/terminal/writer_pen.h"
#include "console/terminal/writer_rows.h"

namespace pellix::writer {

namespace {

// Rows are 1-based console rows, and count is how many rows survive the move. For top 3, bottom 10
// and n 2, count is 6: rows 5..10 land on 3..8, and rows 9 and 10 become unknown so they are
// written in full later.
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

void put_lines(Ctx& c, Cap one, Cap counted, int n) {
    put_seq(c, steps(c.d, one, counted, n));
}

// Moves the terminal's rows top..bottom by n (up when positive) and the
// state with them. False when this terminal has no way to.
bool scroll_rows(Ctx& c, int top, int bottom, int n) {
    const int moved = n > 0 ? n : -n;
    // t and b are the block's rows on the terminal, counted from 0.
    const int t = top - c.setup.first_row, b = bottom - c.setup.first_row;
    const bool by_region = has(c.d, Cap::csr) && (n > 0 ? has(c.d, Cap::ind) || has(c.d, Cap::indn)
                                                        : has(c.d, Cap::ri) || has(c.d, Cap::rin));
    // Insert and delete line act inside the scroll region, so this way is taken only while the
    // region is the whole terminal.
    const bool by_lines = (has(c.d, Cap::il1) || has(c.d, Cap::il)) &&
                          (has(c.d, Cap::dl1) || has(c.d, Cap::dl)) && c.st.region_top == 0 &&
                          c.st.region_bottom == c.setup.lines - 1;
    if (!by_region && !by_lines) return false;
    // Lines scroll in with the pen's background, across the whole width.
    if (c.setup.columns != screen_columns && c.st.pen_known && c.st.pen.bg >= 0)
        set_pen(c, TerminalLook{});
    if (by_region) {
        set_region(c, t, b);
        // Index scrolls only at the region's bottom, and reverse index only at its top.
        move_to(c, n > 0 ? b : t, 0);
        if (n > 0) {
            put_lines(c, Cap::ind, Cap::indn, moved);
        } else {
            put_lines(c, Cap::ri, Cap::rin, moved);
        }
    } else {
        // Delete at one edge and insert at the other: the lines below the
        // block go up and come back down.
        const bool at_bottom = b == c.setup.lines - 1;
        if (n > 0) {
            move_to(c, t, 0);
            put_lines(c, Cap::dl1, Cap::dl, moved);
            // With t 2, b 9 and moved 3, deleting at row 2 lifts rows 5..9 to 2..6 and everything
            // below up 3, and inserting 3 at row 7 pushes the lower lines back down. At the
            // terminal's bottom nothing below needs to come back.
            if (!at_bottom) {
                move_to(c, b - moved + 1, 0);
                put_lines(c, Cap::il1, Cap::il, moved);
            }
        } else {
            // Rows that fall out of the block are deleted first, so the insert at t does not push
            // lines below the block; at the bottom the insert pushes them off the screen.
            if (!at_bottom) {
                move_to(c, b - moved + 1, 0);
                put_lines(c, Cap::dl1, Cap::dl, moved);
            }
            move_to(c, t, 0);
            put_lines(c, Cap::il1, Cap::il, moved);
        }
    }
    shift_rows(c.st, top, bottom, n);
    return true;
}

}  // namespace

void apply_hint(Ctx& c) {
    const ScrollHint& h = c.frame.scroll;
    const int top = h.top > c.setup.first_row ? h.top : c.setup.first_row;
    const int bottom = h.bottom < screen_rows ? h.bottom : screen_rows;
    const int n = h.lines;
    const int moved = n > 0 ? n : -n;
    // At least one row of the block must survive the move.
    if (n == 0 || top >= bottom || moved > bottom - top) return;
    // Both ways are priced by writing them into a counting sink.
    const std::size_t in_place = rows_cost(c, c.st, top, bottom);
    WriterState scrolled = c.st;
    Sink counter = counting_sink();
    Ctx trial{c.d, c.setup, c.frame, scrolled, counter, c.kind};
    if (!scroll_rows(trial, top, bottom, n)) return;
    // A tie keeps the rows in place.
    if (counter.length + rows_cost(trial, scrolled, top, bottom) >= in_place) return;
    scroll_rows(c, top, bottom, n);
}

}  // namespace pellix::writer
