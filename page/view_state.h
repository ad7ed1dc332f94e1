// The viewer's state record: where the document is and which part of it
// shows. One for the whole run, lent to every operation that moves the page.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "document/document.h"

namespace pellix {

struct ViewState {
    TextView text;                     // the text area; text.at(p) is the byte at position p
    std::uint16_t end_position = 0;    // last text byte
    std::uint16_t body_start = 1;      // first position after the title line
    std::uint16_t display_cursor = 1;  // where the last row paint stopped
    // Line on row 24 after a page paint; may exceed the last line.
    std::uint16_t bottom_line = 0;
    std::uint8_t last_key = 0;      // the key of this loop turn, a plain letter upper-cased
    std::uint16_t work_line = 0;    // the line the last link read leads to (0: none)
    std::uint8_t page_length = 66;  // printed lines a page, kept between jobs
    Attribute saved_attr = 0x07;    // console attribute found at start, restored at exit
    DocumentIndex index;            // line_table, last_line, menu_picks, pick_count
};

inline std::uint8_t text_at(const ViewState& v, int p) {
    return v.text.at(p);
}

// Start of line k; lines outside the table read as the sentinel.
inline std::uint16_t line_start(const ViewState& v, int k) {
    return (k >= 1 && k <= line_table_capacity) ? v.index.line_table.entries[k]
                                                : line_table_sentinel;
}

}  // namespace pellix
