#include "viewer/paint.h"

namespace pellix {

void paint_title_row(Viewer& v) {
    ViewState& s = v.view;
    Console& c = *v.console;
    const Attribute attr = v.colours.status_attr;
    // Column 80 always stays blank, so the title gets at most 79 columns.
    constexpr int last_title_column = screen_columns - 1;
    s.paint_column = 1;
    for (int p = 2; p <= s.body_start - 2 && s.paint_column <= last_title_column; ++p) {
        const std::uint8_t b = text_at(s, p);
        const auto column = static_cast<std::uint8_t>(s.paint_column);
        PString cells;
        if (b == byte_tab) {
            const int room = last_title_column + 1 - column;
            cells = repeat_char(' ', static_cast<std::uint8_t>(room < 8 ? room : 8));
            s.paint_column += 8;
        } else {
            cells.push_back(b);
            ++s.paint_column;
        }
        write_at(c, column, 1, attr, cells);
    }
    // A tab may have carried paint_column past the edge; column 80 is still blanked.
    const int fill_from = s.paint_column < screen_columns ? s.paint_column : screen_columns;
    write_at(c, static_cast<std::uint8_t>(fill_from), 1, attr,
             repeat_char(' ', static_cast<std::uint8_t>(81 - fill_from)));
}

}  // namespace pellix
