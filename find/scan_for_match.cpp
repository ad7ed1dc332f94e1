/*
 * Matches the pattern one byte at a time. k is the 1-based index of the next pattern byte, and it
 * returns to 1 on a mismatch while j keeps moving forward.
 */
#include "find/find.h"

namespace pellix {

Match scan_for_match(const ViewState& s, const PString& pattern_upper, std::uint16_t start_after) {
    Match m;
    const int length = pattern_upper.length;
    if (length == 0) return m;
    int j = start_after;
    int k = 1;
    // The last position examined is end_position + 1, the first fill byte.
    while (j <= s.end_position) {
        ++j;
        // The byte compared is the first one after the marker's style codes and digits.
        if (is_link_marker(text_at(s, j))) j = link_span(s.text, j).end;
        const std::uint8_t b = text_at(s, j);
        if (upper_case(b) == pattern_upper.bytes[k - 1]) {
            if (k == 1) m.start = static_cast<std::uint16_t>(j);
            if (++k > length) {
                m.found = true;
                m.end = static_cast<std::uint16_t>(j);
                return m;
            }
        } else if (!is_style_code(b)) {
            k = 1;
        }
    }
    return m;
}

}  // namespace pellix
