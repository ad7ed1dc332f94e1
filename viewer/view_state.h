// The viewer's state record, owned by run_viewer and lent to every operation.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "document/document.h"

namespace pellix {

struct ViewState {
    const DocumentImage* image = nullptr;  // read through text_at(*image, p)
    std::uint16_t end_position = 0;        // last text byte
    std::uint16_t body_start = 1;          // first position after the title line
    std::uint16_t display_cursor = 1;      // next byte the row painter handles
    // Line on row 24 after a page paint; may exceed the last line.
    std::uint16_t bottom_line = 0;
    std::uint16_t paint_column = 1;
    // The upper-cased key of this loop turn; the row painter also stores each
    // byte it handles here and reads it to recognise the Up key.
    std::uint8_t last_key = 0;
    std::uint16_t work_line = 0;  // scratch line number, nobody relies on its old value
    std::uint8_t page_length = 66;
    Attribute saved_attr = 0x07;  // console attribute found at start, restored at exit
    DocumentIndex index;          // line_table, last_line, menu_picks, pick_count
};

inline std::uint8_t text_at(const ViewState& v, int p) {
    return text_at(*v.image, p);
}

// Start of line k; lines outside the table read as the sentinel.
inline std::uint16_t line_start(const ViewState& v, int k) {
    return (k >= 1 && k <= line_table_capacity) ? v.index.line_table.entries[k]
                                                : line_table_sentinel;
}

}  // namespace pellix
