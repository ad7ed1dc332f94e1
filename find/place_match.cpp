#include "find/find.h"
#include "viewer/paint.h"

namespace pellix {

namespace {

constexpr std::uint16_t match_row_line_offset = 10;  // the match's line stands on row 12

std::uint8_t match_row(std::uint16_t line) {
    return line <= match_row_line_offset + 1 ? static_cast<std::uint8_t>(line + 1)
                                             : static_cast<std::uint8_t>(match_row_line_offset + 2);
}

}  // namespace

std::uint16_t place_match(Viewer& v, std::uint16_t match_end) {
    const ViewState& s = v.view;
    std::uint16_t line = 1;
    while (line < s.index.last_line && line_start(s, line + 1) <= match_end)
        ++line;
    show_page(v, line > match_row_line_offset
                     ? static_cast<std::uint16_t>(line - match_row_line_offset)
                     : 1);
    paint_status(v);
    return line;
}

void highlight_match(Viewer& v, Attribute attr, const Match& match, std::uint16_t match_line) {
    const ViewState& s = v.view;
    // Columns as the row painter lays the line out: a tab 8, style codes and
    // the digits directly behind a marker nothing.
    int column = left_margin + 1;
    int p = line_start(s, match_line);
    auto step = [&](bool write) {
        const std::uint8_t b = text_at(s, p);
        if (b == link_marker) {
            ++p;
            // The painter hides digits only directly behind the marker; the
            // scan passed all of them, so shown ones take columns unhighlighted.
            bool digits_hidden = true;
            while (is_style_code(text_at(s, p))) {
                digits_hidden = false;
                ++p;
            }
            while (is_digit(text_at(s, p))) {
                if (!digits_hidden) ++column;
                ++p;
            }
            return;
        }
        ++p;
        if (is_style_code(b)) return;
        if (b == byte_tab) {
            column += 8;
            return;
        }
        if (write && column <= screen_columns) {
            PString cell;
            cell.push_back(b);
            write_at(*v.console, static_cast<std::uint8_t>(column), match_row(match_line), attr,
                     cell);
        }
        ++column;
    };
    while (p < match.start)
        step(false);
    while (p <= match.end)
        step(true);
}

}  // namespace pellix
