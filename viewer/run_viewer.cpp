/*
 * start_viewer opens the console, sets up screen and cursor, runs run_viewer, and calls
 * console_end with the resulting code even when console_start fails. run_viewer resets view and
 * search state, picks the adapter kind and colours, and applies an optional colour argument. It
 * then indexes the lines, paints the title, command bar and first page, and hands control to the
 * key loop. shut_down restores the attribute found at start and clears the screen in it.
 */
#include "viewer/colour_argument.h"
#include "viewer/key_loop.h"
#include "viewer/viewer.h"

namespace pellix {

namespace {

// False when the program is to end: the argument is not a colour number.
bool apply_colour_argument(Page& page, const CommandLine& command_line) {
    // With no argument or more than one, the colours stay as chosen and the run goes on.
    if (command_line.argument_count != 1) return true;
    const auto n = parse_colour_argument(command_line.first_argument);
    if (!n || *n < 0 || *n >= colour_scheme_count) return false;
    apply_colour_scheme(page.colours, *n);
    return true;
}

}  // namespace

int run_viewer(Console& c, Viewer& v, const DocumentImage& image, const CommandLine& command_line,
               const PrintTargets& printing) {
    v.printing = printing;
    ViewState& s = v.page.view;
    s = ViewState{};
    s.text = text_of(image);
    v.search = SearchState{};
    s.saved_attr = c.console_attr;
    text_mode_80x25(c);
    // 1 for a monochrome display, 2 for colour without EGA class, 3 for EGA class.
    v.adapter_kind = !is_colour(c) ? 1 : !is_ega_class(c) ? 2 : 3;
    intensity_on(c, v.adapter_kind);
    // Colour displays take the document's own three colours, others scheme 0; a valid argument
    // then overrides either.
    if (is_colour(c)) {
        v.page.colours =
            ColourScheme{image.text_colour, image.highlight_colour, image.status_colour};
    } else {
        apply_colour_scheme(v.page.colours, 0);
    }
    if (!apply_colour_argument(v.page, command_line)) {
        // A bad colour argument ends the run with code 0 unless writing the message fails.
        const Exit e = console_write(c, "\r\nValid colours 0..18\r\n");
        return e ? e.code : 0;
    }
    cursor_hidden(c);
    s.page_length = 66;
    v.editor.insert_mode = true;
    s.end_position = end_position_of(image);
    const TitleInfo title = read_title_line(image, s.end_position);
    s.body_start = title.body_start;
    v.page.print_permission = title.permission;
    s.display_cursor = s.body_start;
    // A Repeat before any successful search then acts like a Find.
    v.search.find_resume_pos = static_cast<std::uint16_t>(s.body_start - 1);
    build_index(image, s.body_start, s.end_position, s.index);
    // A title row exists only when the body starts after position 1.
    if (s.body_start > 1) paint_title_row(c, v.page);
    paint_command_bar(c, v.page);
    show_page(c, v.page, 1);
    return run_key_loop(c, v);
}

Exit shut_down(Console& c, Viewer& v) {
    blink_on(c, v.adapter_kind);
    c.console_attr = v.page.view.saved_attr;
    for (std::uint8_t row = 1; row <= screen_rows; ++row) {
        write_at(c, 1, row, v.page.view.saved_attr, repeat_char(' ', screen_columns));
    }
    go_to(c, 1, 1);
    cursor_normal(c);
    return Exit{0};
}

int start_viewer(Console& c, Viewer& v, const DocumentImage& image, const CommandLine& command_line,
                 const PrintTargets& printing) {
    int code = 1;
    if (const Exit failed = console_start(c)) {
        code = failed.code;
    } else {
        screen_init(c);
        cursor_init(c);
        code = run_viewer(c, v, image, command_line, printing);
    }
    console_end(c, code);
    return code;
}

}  // namespace pellix
