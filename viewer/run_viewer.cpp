#include "viewer/colour_argument.h"
#include "viewer/key_loop.h"
#include "viewer/paint.h"
#include "viewer/viewer.h"

namespace pellix {

namespace {

void apply_colour_argument(Viewer& v, const CommandLine& command_line) {
    if (command_line.argument_count != 1) return;
    const auto n = parse_colour_argument(command_line.first_argument);
    if (n && *n >= 0 && *n < colour_scheme_count) {
        apply_colour_scheme(v.colours, *n);
        return;
    }
    console_write(*v.console, "\r\nValid colours 0..18\r\n");
    end_program(*v.console, 0);
}

}  // namespace

void run_viewer(Viewer& v, Console& c, const DocumentImage& image,
                const CommandLine& command_line) {
    v.console = &c;
    ViewState& s = v.view;
    s = ViewState{};
    s.image = &image;
    v.search = SearchState{};
    s.saved_attr = c.console_attr;
    text_mode_80x25(c);
    v.adapter_kind = !is_colour(c) ? 1 : !is_ega_class(c) ? 2 : 3;
    intensity_on(c, v.adapter_kind);
    if (is_colour(c)) {
        v.colours = ColourScheme{image.text_colour, image.highlight_colour, image.status_colour};
    } else {
        apply_colour_scheme(v.colours, 0);
    }
    apply_colour_argument(v, command_line);
    cursor_hidden(c);
    s.page_length = 66;
    c.insert_mode = true;
    s.end_position = end_position_of(image);
    const TitleInfo title = read_title_line(image, s.end_position);
    s.body_start = title.body_start;
    v.print_permission = title.permission;
    s.display_cursor = s.body_start;
    // A Repeat before any successful search then acts like a Find.
    v.search.find_resume_pos = static_cast<std::uint16_t>(s.body_start - 1);
    build_index(image, s.body_start, s.end_position, s.index);
    if (s.body_start > 1) paint_title_row(v);
    paint_command_bar(v);
    s.bottom_line = 0;
    paint_page(v);
    run_key_loop(v);
}

void shut_down(Viewer& v) {
    Console& c = *v.console;
    blink_on(c, v.adapter_kind);
    c.console_attr = v.view.saved_attr;
    for (std::uint8_t row = 1; row <= screen_rows; ++row) {
        write_at(c, 1, row, v.view.saved_attr, repeat_char(' ', screen_columns));
    }
    go_to(c, 1, 1);
    cursor_normal(c);
    end_program(c, 0);
}

}  // namespace pellix
