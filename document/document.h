// The document as the viewer reads it: its text, title line and index.
#pragma once

#include <cstdint>

#include "document/document_image.h"

namespace pellix {

inline constexpr int line_table_capacity = 7000;
inline constexpr int menu_pick_capacity = 9;
inline constexpr std::uint16_t line_table_sentinel = 65520;
inline constexpr std::uint16_t menu_pick_line_limit = 100;  // picks come from lines 1..99

// entries[k] (1 <= k <= last_line + 1) is where line k starts; index 0 is unused.
struct LineTable {
    std::uint16_t entries[line_table_capacity + 1];
};

// entries[n] (1 <= n <= pick_count) is the position of the n-th link marker
// found in body lines 1..99; index 0 is unused.
struct MenuPickTable {
    std::uint16_t entries[menu_pick_capacity + 1];
};

// Byte at 1-based position p. Positions outside the text area read as the
// fill space, so no reader can leave the image.
inline std::uint8_t text_at(const DocumentImage& image, int p) {
    return text_of(image).at(p);
}

// L - 1, clamped so that a broken length never points outside the text area.
std::uint16_t end_position_of(const DocumentImage& image);

struct TitleInfo {
    std::uint16_t body_start = 1;
    PrintPermission permission = PrintPermission::none;
};
TitleInfo read_title_line(const DocumentImage& image, std::uint16_t end_position);

struct DocumentIndex {
    LineTable line_table;
    std::uint16_t last_line = 0;
    MenuPickTable menu_picks;
    std::uint8_t pick_count = 0;
};

// One pass over the body. A body with more line ends than the table holds is
// cut just before the first one that does not fit: end_position is lowered.
void build_index(const DocumentImage& image, std::uint16_t body_start, std::uint16_t& end_position,
                 DocumentIndex& index);
inline bool has_menu_picks(const DocumentIndex& index) {
    return index.pick_count > 0;
}

// The Alt pick (1..9) the link marker at position p is, or 0.
inline int menu_pick_of(const DocumentIndex& index, int p) {
    for (int k = 1; k <= index.pick_count; ++k) {
        if (index.menu_picks.entries[k] == p) return k;
    }
    return 0;
}

}  // namespace pellix
