/*
 * Writes a frame's cell rows against what the state records the terminal shows. write_row compares
 * a row with st.shown. It reaches each changed cell by the cheaper of a move or rewriting the
 * unchanged cells in between, and erases a blank tail with el when that saves bytes. start_repaint
 * clears the screen in the look of the most common erasable blank and records every row as that
 * fill, so later rows send only what differs. rows_cost runs write_row on a copy of the state into
 * a counting sink, which prices rows without sending them.
 */
#include "console/terminal/writer_rows.h"

#include <cstring>

#include "console/terminal/writer_glyphs.h"
#include "console/terminal/writer_motion.h"
#include "console/terminal/writer_pen.h"

namespace pellix::writer {

namespace {

// Writes one cell at the cursor, which is at (line, col).
void put_cell(Ctx& c, int col, const Cell& cell) {
    const Glyph g = glyph_of(c, cell);
    // On a terminal that wraps at once, writing the last column would move the cursor to the next
    // line and might scroll.
    const bool last = col == screen_columns - 1;
    const bool wraps_at_once = c.d.am && !c.d.xenl;
    // Without both rmam and smam the margins cannot be turned off around the cell, so it is
    // skipped.
    if (last && wraps_at_once && !(has(c.d, Cap::rmam) && has(c.d, Cap::smam))) {
        return;  // the terminal would scroll: this cell stays unpainted
    }
    // The pen and the character set go first, so the cell is drawn in them.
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
    // Rewriting is possible only when moving right on the cursor's line from a known column with a
    // known pen.
    if (c.st.cursor_column < 0 || c.st.cursor_column >= col || !c.st.pen_known) return false;
    for (int k = c.st.cursor_column; k < col; ++k) {
        if (cell_look(c, row[k].attr) != c.st.pen) return false;
        const Glyph g = glyph_of(c, row[k]);
        // A cell in the other set would need a switch, so it breaks the run.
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

}  // namespace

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
    // The tail is erased only if its last cell is blank, el exists and erasing draws it right. On
    // a screen narrower than the terminal it must also have the default background, because el
    // clears past the picture's edge.
    if (has(c.d, Cap::el) && is_blank(next[screen_columns - 1].ch) && erasable(c, tail) &&
        (c.setup.columns == screen_columns || cell_look(c, tail).bg < 0)) {
        int run = screen_columns - 1;
        // run ends at the first column of the trailing blanks in the tail's attribute.
        while (run > 0 && is_blank(next[run - 1].ch) && next[run - 1].attr == tail)
            --run;
        int first = -1, count = 0;
        for (int col = run; col < screen_columns; ++col) {
            if (!changed[col]) continue;
            if (first < 0) first = col;
            ++count;
        }
        // Example: 6 changed blanks in the run against a 3-byte el go by erasing from the first
        // changed one.
        if (count > 0 && static_cast<std::size_t>(count) >= capability_length(c.d, Cap::el))
            erase_from = first;
    }

    for (int col = 0; col < erase_from; ++col) {
        if (!changed[col]) continue;
        // Room is checked before each cell. Cells written earlier are already recorded in shown.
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
    // A row that was unknown and then cut short stays unknown, so the next call writes all of it.
    known = true;
    return true;
}

void start_repaint(Ctx& c) {
    WriterState& st = c.st;
    st.valid = true;
    st.setup = c.setup;
    st.bright_backgrounds = c.frame.bright_backgrounds;
    st.pen_known = false;
    // -1 marks the character set as unknown.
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
    // Blank cells are counted per attribute to find the fill that the clear should leave.
    int count[256] = {};
    for (int row = c.setup.first_row; row <= screen_rows; ++row) {
        for (int col = 0; col < screen_columns; ++col) {
            const Cell& cell = c.frame.cells[(row - 1) * screen_columns + col];
            if (is_blank(cell.ch)) ++count[cell.attr];
        }
    }
    int fill = -1;
    for (int a = 0; a < 256; ++a) {
        // The most common erasable blank wins, and a tie keeps the lower attribute.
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
        // With neither clear nor ed, every row stays unknown and is later written in full.
        return;
    }
    // With no fill, the cleared rows stay unknown and are written in full.
    if (fill < 0) return;
    for (int row = c.setup.first_row; row <= screen_rows; ++row) {
        for (int col = 0; col < screen_columns; ++col)
            st.shown[(row - 1) * screen_columns + col] = Cell{' ', static_cast<Attribute>(fill)};
        st.row_known[row - 1] = true;
    }
}

std::size_t rows_cost(const Ctx& c, const WriterState& from, int top, int bottom) {
    // The state is copied, so the caller's state is unchanged however far write_row gets.
    WriterState scratch = from;
    Sink counter = counting_sink();
    Ctx k{c.d, c.setup, c.frame, scratch, counter, c.kind};
    for (int row = top; row <= bottom; ++row)
        write_row(k, row);
    return counter.length;
}

}  // namespace pellix::writer
