#include "console/field_editor.h"
#include "console/prompts.h"
#include "find/find.h"
#include "viewer/paint.h"

namespace pellix {

void find_command(Viewer& v, std::uint8_t key) {
    Console& c = *v.console;
    SearchState& search = v.search;
    if (key == 'F') {
        write_at(c, 1, status_row, make_attr(14, 1), "Find: ");
        bool accepted = false;
        PString text = edit_field(c, 7, status_row, search.find_text, find_text_capacity, accepted,
                                  v.colours.text_attr);
        if (text.length > find_text_capacity) text.length = find_text_capacity;
        search.entry_accepted = accepted;
        search.find_text = text;
        paint_command_bar(v);
    }
    if (search.find_text.length == 0 || !search.entry_accepted) return;
    search.find_upper = search.find_text;
    for (int i = 0; i < search.find_upper.length; ++i) {
        std::uint8_t& b = search.find_upper.bytes[i];
        if (b >= 'a' && b <= 'z') b = static_cast<std::uint8_t>(b - 32);
    }
    write_at(c, 1, status_row, make_attr(15, 1), "Searching . . . ");
    const std::uint16_t start =
        key == 'F' ? static_cast<std::uint16_t>(v.view.body_start - 1) : search.find_resume_pos;
    const Match match = scan_for_match(v.view, search.find_upper, start);
    paint_command_bar(v);
    paint_status(v);
    if (!match.found) {
        flash_message(c, "    NOT FOUND  ", command_bar_repaint(v));
        return;
    }
    search.find_resume_pos = match.end;
    search.entry_accepted = true;
    const std::uint16_t line = place_match(v, match.end);
    highlight_match(v, is_colour(c) ? make_attr(10, 1) : make_attr(0, 7), match, line);
}

}  // namespace pellix
