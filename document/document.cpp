#include "document/document.h"

namespace pellix {

std::uint16_t end_position_of(const DocumentImage& image) {
    const std::uint16_t length = image_length(image);
    if (length == 0) return 0;  // read as an empty text
    return length > text_capacity + 1 ? text_capacity : static_cast<std::uint16_t>(length - 1);
}

TitleInfo read_title_line(const DocumentImage& image, std::uint16_t end_position) {
    TitleInfo info;
    const std::uint8_t letter = text_at(image, 1);
    if (end_position < 1 || !is_title_letter(letter)) return info;
    for (int p = 1; p <= end_position; ++p) {
        if (text_at(image, p) != byte_cr) continue;
        info.body_start = static_cast<std::uint16_t>(p + 1);
        info.permission = title_permission(letter);
        return info;
    }
    // A first line without its line end is no title line: the text is all body.
    return info;
}

void build_index(const DocumentImage& image, std::uint16_t body_start, std::uint16_t& end_position,
                 DocumentIndex& index) {
    // Entries are written up to n + 1, so n may reach one below the capacity.
    constexpr int last_n = line_table_capacity - 1;
    std::uint16_t* const table = index.line_table.entries;
    int n = 1;
    table[1] = body_start;
    index.pick_count = 0;
    for (int p = body_start; p <= end_position; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (b == byte_cr) {
            if (n == last_n) {
                end_position = static_cast<std::uint16_t>(p - 1);
                break;
            }
            ++n;
            table[n] = static_cast<std::uint16_t>(p + 1);
        } else if (n < menu_pick_line_limit && b == link_marker &&
                   index.pick_count < menu_pick_capacity) {
            ++index.pick_count;
            index.menu_picks.entries[index.pick_count] = static_cast<std::uint16_t>(p);
        }
    }
    table[n + 1] = line_table_sentinel;
    // Position 0 (an empty text) counts as not a line end.
    if (end_position == 0 || text_at(image, end_position) != byte_cr) {
        ++n;
        table[n] = static_cast<std::uint16_t>(table[n - 1] + 1);
    }
    index.last_line = static_cast<std::uint16_t>(n - 1);
}

}  // namespace pellix
