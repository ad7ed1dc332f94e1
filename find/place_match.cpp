#include "find/find.h"

namespace pellix {

namespace {

constexpr std::uint16_t match_row_line_offset = 10;  // the match's line stands on row 12

std::uint8_t match_row(std::uint16_t line) {
    return line <= match_row_line_offset + 1 ? static_cast<std::uint8_t>(line + 1)
                                             : static_cast<std::uint8_t>(match_row_line_offset + 2);
}

}  // namespace

Placement place_match(Console& c, Page& page, std::uint16_t match_end) {
    const ViewState& s = page.view;
    std::uint16_t line = 1;
    while (line < s.index.last_line && line_start(s, line + 1) <= match_end)
        ++line;
    show_page(c, page,
              line > match_row_line_offset
                  ? static_cast<std::uint16_t>(line - match_row_line_offset)
                  : 1);
    return Placement{line, paint_status(c, page)};
}

ShownMatch highlight_match(Console& c, const Page& page, Attribute attr, const Match& match,
                           std::uint16_t match_line) {
    const ViewState& s = page.view;
    ShownMatch shown;
    // Columns as the row painter lays the line out; only bytes the scan
    // compared are highlighted, so the digits it passed over with a marker
    // keep their colour even where the screen shows them.
    int column = left_margin + 1;
    int p = line_start(s, match_line);
    while (p <= match.end) {
        const TextStep step = text_step(s.text, p);
        if (step.piece == Piece::link) {
            const LinkSpan passed = link_span(s.text, p);
            // The screen shows what lies between the hidden digits and the
            // end of what the scan passed: style codes and further digits.
            for (int q = step.next; q < passed.end; ++q)
                column += is_style_code(text_at(s, q)) ? 0 : 1;
            p = passed.end;
            continue;
        }
        if (step.piece == Piece::glyph && p >= match.start && column <= screen_columns) {
            PString cell;
            cell.push_back(step.byte);
            write_at(c, static_cast<std::uint8_t>(column), match_row(match_line), attr, cell);
            if (shown.row == 0) shown.first_column = static_cast<std::uint8_t>(column);
            shown.row = match_row(match_line);
            shown.last_column = static_cast<std::uint8_t>(column);
        }
        column += columns_of(step);
        p = step.next;
    }
    return shown;
}

}  // namespace pellix
