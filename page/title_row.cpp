#include "page/page.h"

namespace pellix {

void paint_title_row(Console& c, const Page& page) {
    const ViewState& s = page.view;
    const Attribute attr = page.colours.status_attr;
    // Column 80 always stays blank, so the title gets at most 79 columns.
    constexpr int last_title_column = screen_columns - 1;
    int paint_column = 1;
    // No byte of the title is interpreted: style codes and markers show as glyphs.
    for (int p = 2; p <= s.body_start - 2 && paint_column <= last_title_column; ++p) {
        const std::uint8_t b = text_at(s, p);
        const auto column = static_cast<std::uint8_t>(paint_column);
        PString cells;
        if (is_tab(b)) {
            const int room = last_title_column + 1 - column;
            cells = repeat_char(' ',
                                static_cast<std::uint8_t>(room < tab_columns ? room : tab_columns));
            paint_column += tab_columns;
        } else {
            cells.push_back(b);
            ++paint_column;
        }
        write_at(c, column, 1, attr, cells);
    }
    // A tab may have carried paint_column past the edge; column 80 is still blanked.
    const int fill_from = paint_column < screen_columns ? paint_column : screen_columns;
    write_at(c, static_cast<std::uint8_t>(fill_from), 1, attr,
             repeat_char(' ', static_cast<std::uint8_t>(81 - fill_from)));
}

}  // namespace pellix
