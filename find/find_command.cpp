/*
 * Runs Find ('F') and Repeat ('R'). 'F' first edits and stores the text, while 'R' reuses the
 * stored text. Both fold the text to upper case, scan from a start position, place the page on the
 * match and highlight it. find_resume_pos links one command to the next.
 */
#include "find/find.h"
#include "page/prompts.h"

namespace pellix {

Exit find_command(Console& c, Page& page, SearchState& search, FieldEditor& editor,
                  std::uint8_t key) {
    if (key == 'F') {
        write_at(c, 1, status_row, make_attr(14, 1), "Find: ");
        FieldEntry entry = edit_field(c, editor, 7, status_row, search.find_text,
                                      find_text_capacity, page.colours.text_attr);
        // An exit from the editor returns at once and leaves the stored text and flags unchanged.
        if (entry.exit) return entry.exit;
        if (entry.text.length > find_text_capacity) entry.text.length = find_text_capacity;
        search.entry_accepted = entry.accepted;
        search.find_text = entry.text;
        paint_command_bar(c, page);
    }
    // Does nothing when no text is stored or the last entry did not end with Enter.
    if (search.find_text.length == 0 || !search.entry_accepted) return Exit{};
    search.find_upper = search.find_text;
    for (int i = 0; i < search.find_upper.length; ++i)
        search.find_upper.bytes[i] = upper_case(search.find_upper.bytes[i]);
    write_at(c, 1, status_row, make_attr(15, 1), "Searching . . . ");
    const std::uint16_t start =
        key == 'F' ? static_cast<std::uint16_t>(page.view.body_start - 1) : search.find_resume_pos;
    const Match match = scan_for_match(page.view, search.find_upper, start);
    paint_command_bar(c, page);
    if (const Exit e = paint_status(c, page)) return e;
    if (!match.found) return flash_message(c, page, "    NOT FOUND  ");
    search.find_resume_pos = match.end;
    search.entry_accepted = true;
    const Placement placed = place_match(c, page, match.end);
    if (placed.exit) return placed.exit;
    const std::uint16_t shown = search.shown_match.shown;
    search.shown_match = highlight_match(c, page, is_colour(c) ? make_attr(10, 1) : make_attr(0, 7),
                                         match, placed.line);
    // highlight_match returns a ShownMatch with a count of 0, so the earlier count is kept and
    // raised by one for each match shown.
    search.shown_match.shown = static_cast<std::uint16_t>(shown + 1);
    return Exit{};
}

}  // namespace pellix
