/*
 * Converts between the viewer's cell screen and what a Windows console is sent, with no console
 * needed. usable_scroll gates a scroll hint before scroll_cells applies it to the shown copy and
 * scroll_in_window turns it into window rows. changed_cells diffs the shown copy against the new
 * screen into rectangles, which rows_in_window clips. place_in_window gives the first_row both
 * window mappings take.
 */
#include "console/windows/windows_screen.h"

#include <algorithm>
#include <cstdio>

#include "charset/cp437.h"

namespace pellix {

namespace {
// Fewest rows place_in_window accepts; below screen_rows the first screen row is dropped.
constexpr int smallest_rows = 24;  // at 24 rows the title row is left out
constexpr int scan_lines = 8;
}  // namespace

char16_t console_glyph(std::uint8_t ch) {
    return ch == 0 ? u' ' : static_cast<char16_t>(cp437_glyphs[ch]);
}

// In monochrome only the low three bits of each half decide: fg 0 on bg 0 stays black, fg 0 on bg
// 7 is reverse, and the rest is grey, bright with bit 3 and underlined for fg 1, so 0x09 gives
// 0x0F plus the underscore bit.
std::uint16_t console_attribute(Attribute attr, bool bright_backgrounds, bool monochrome) {
    if (monochrome) {
        constexpr std::uint16_t underscore = 0x8000;  // COMMON_LVB_UNDERSCORE
        const int fg = attr & 7, bg = (attr >> 4) & 7;
        if (fg == 0 && bg == 0) return 0x00;
        if (fg == 0 && bg == 7) return 0x70;
        const std::uint16_t grey = (attr & 8) != 0 ? 0x0F : 0x07;
        return fg == 1 ? static_cast<std::uint16_t>(grey | underscore) : grey;
    }
    return bright_backgrounds ? attr : static_cast<std::uint16_t>(attr & 0x7F);
}

bool usable_scroll(const ScrollHint& hint) {
    if (hint.lines == 0 || hint.top < 1 || hint.bottom > screen_rows || hint.top >= hint.bottom)
        return false;
    const int height = hint.bottom - hint.top + 1;
    // Hint rows are 1-based, and the move must be smaller than the band: top 3, bottom 7 (height
    // 5) allows 4 lines either way but not 5.
    return hint.lines < height && -hint.lines < height;
}

void scroll_cells(Cell* shown, const ScrollHint& hint, Cell fill) {
    if (!usable_scroll(hint)) return;
    const int top = hint.top - 1, bottom = hint.bottom - 1, n = hint.lines;
    if (n > 0) {
        // Moving up copies top to bottom so each source row is read before it is overwritten; with
        // 0-based top 2, bottom 6 and n 2, rows 4..6 land on 2..4 and rows 5..6 take the fill.
        for (int row = top; row + n <= bottom; ++row)
            std::copy_n(shown + (row + n) * screen_columns, screen_columns,
                        shown + row * screen_columns);
        std::fill(shown + (bottom - n + 1) * screen_columns, shown + (bottom + 1) * screen_columns,
                  fill);
    } else {
        // Moving down copies from the bottom for the same reason and fills the first -n rows of
        // the band.
        for (int row = bottom; row + n >= top; --row)
            std::copy_n(shown + (row + n) * screen_columns, screen_columns,
                        shown + row * screen_columns);
        std::fill(shown + top * screen_columns, shown + (top - n) * screen_columns, fill);
    }
}

ChangedCells changed_cells(const Cell* shown, const Cell* now) {
    ChangedCells out;
    bool open = false;  // the last rectangle ends on the row above
    for (int row = 0; row < screen_rows; ++row) {
        const Cell* a = shown + row * screen_columns;
        const Cell* b = now + row * screen_columns;
        int left = 0;
        while (left < screen_columns && a[left] == b[left])
            ++left;
        if (left == screen_columns) {
            open = false;
            continue;
        }
        int right = screen_columns - 1;
        // Needs no bound: the left scan found a differing cell, so this stops at or after it.
        while (a[right] == b[right])
            --right;
        const CellRect r{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(row),
                         static_cast<std::uint8_t>(right), static_cast<std::uint8_t>(row)};
        // Rows changed over the same columns go in one write; a row and the
        // status digits below it stay apart.
        CellRect* last = out.count > 0 ? &out.rects[out.count - 1] : nullptr;
        // Merges only with the row just above; an unchanged row resets open, and each row adds at
        // most one rectangle, so rects never overflows.
        if (open && last->left == r.left && last->right == r.right) {
            last->bottom = r.bottom;
        } else {
            out.rects[out.count++] = r;
        }
        open = true;
    }
    return out;
}

WindowRows rows_in_window(const CellRect& r, int first_row) {
    WindowRows w;
    const int hidden = first_row - 1;  // screen rows above the window, 0-based rows below them
    // Example: first_row 2 hides screen row 0; a rectangle over rows 0..3 skips 1 and shows 3 rows
    // from window row 0, and one over rows 5..6 lands at window row 4.
    w.skip = std::max(0, hidden - r.top);
    w.rows = std::max(0, r.bottom - r.top + 1 - w.skip);
    w.top = r.top + w.skip - hidden;
    return w;
}

WindowScroll scroll_in_window(const ScrollHint& hint, int first_row) {
    WindowScroll s;
    if (!usable_scroll(hint) || hint.top < first_row) return s;
    s.band_top = hint.top - first_row;
    s.band_bottom = hint.bottom - first_row;
    const int n = hint.lines;
    if (n > 0) {  // the rows move up
        s.source_top = s.band_top + n;
        s.source_bottom = s.band_bottom;
        s.destination_top = s.band_top;
    } else {
        s.source_top = s.band_top;
        s.source_bottom = s.band_bottom + n;
        s.destination_top = s.band_top - n;
    }
    s.usable = true;
    return s;
}

ConsolePlace place_in_window(int columns, int rows) {
    ConsolePlace p;
    p.fits = columns >= screen_columns && rows >= smallest_rows;
    p.first_row = rows >= screen_rows ? 1 : 2;
    return p;
}

std::size_t small_console_notice(int columns, int rows, char* out, std::size_t size) {
    if (size == 0) return 0;
    const int n = std::snprintf(out, size,
                                "Please make the window at least 80 columns by 24 rows.\n"
                                "This window is %d x %d.",
                                columns, rows);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length it wanted; when cut short, size - 1 bytes were written, and that
    // is returned.
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

std::uint32_t cursor_percent(const CursorShape& shape) {
    const int start = std::min<int>(shape.start, scan_lines - 1);
    const int end = std::min<int>(shape.end, scan_lines - 1);
    // Shape rows past 7 are clamped, and an end before start counts as the whole cell: start 6,
    // end 7 gives 25; start 5, end 2 gives 100.
    const int lines = end >= start ? end - start + 1 : scan_lines;
    return static_cast<std::uint32_t>(lines * 100 / scan_lines);
}

std::size_t program_base_name(const char* command, char* out, std::size_t size) {
    if (size == 0) return 0;
    const char* name = command != nullptr ? command : "";
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
    }
    std::size_t length = 0;
    while (name[length] != '\0')
        ++length;
    const char* ext = ".exe";
    if (length > 4) {
        bool exe = true;
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = name[length - 4 + i];
            // Case is ignored for the extension, and a name of just ".exe" is kept, since length
            // must exceed 4.
            exe = exe && (c == ext[i] || c - 'A' + 'a' == ext[i]);
        }
        if (exe) length -= 4;
    }
    if (length == 0) {
        name = "viewer";
        length = 6;
    }
    std::size_t n = 0;
    for (; n < length && n + 1 < size; ++n) {
        const auto b = static_cast<unsigned char>(name[n]);
        out[n] = b < 32 || b == 127 ? '?' : static_cast<char>(b);
    }
    out[n] = '\0';
    return n;
}

}  // namespace pellix
