// Find and Repeat: search the document, place the match on the page and
// highlight it.
#pragma once

#include <cstdint>

#include "console/field_editor.h"
#include "find/search_state.h"
#include "page/page.h"

namespace pellix {

struct Match {
    bool found = false;
    std::uint16_t start = 0;  // the first byte the pattern matched
    std::uint16_t end = 0;    // the last byte of the match
};

// key: 'F' asks for a text and searches from the body's start; 'R' searches
// again after the previous match.
Exit find_command(Console& c, Page& page, SearchState& search, FieldEditor& editor,
                  std::uint8_t key);

// Examines the text from the position after start_after, folding a..z to
// A..Z, passing style codes unseen and stepping over link markers with their
// style codes and digits. No restart inside a dropped partial match.
Match scan_for_match(const ViewState& s, const PString& pattern_upper, std::uint16_t start_after);

struct Placement {
    std::uint16_t line = 0;  // the match's line
    Exit exit;
};
// Shows the page with the match's line on row 12 (or higher near the start).
Placement place_match(Console& c, Page& page, std::uint16_t match_end);

// Gives the cells it highlighted (row 0 when none was on screen).
ShownMatch highlight_match(Console& c, const Page& page, Attribute attr, const Match& match,
                           std::uint16_t match_line);

}  // namespace pellix
