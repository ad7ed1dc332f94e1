/*
 * Paints row 25. The command bar is built once, with "<P>rint, " laid over it at column 9 when
 * printing is allowed. paint_status overwrites both ends with More.. or End and the number of the
 * line on row 24. command_bar_repaint wraps paint_command_bar as a callback, with the viewer as
 * its context.
 */
#include <cstdio>

#include "viewer/paint.h"

namespace pellix {

namespace {

PString command_bar_text() {
    // The print entry is nine characters from column 9, so it ends at column 17, inside these
    // blanks.
    PString bar = repeat_char(' ', 17);
    bar.append("<F>ind, <R>epeat, ");
    bar.append("F1: Help, ");
    bar.push_back(24);  // up arrow
    bar.push_back('/');
    bar.push_back(25);  // down arrow
    bar.push_back(',');
    bar.append("PgUp/Dn,Hm/End, Esc: quit L:  ");
    return bar;
}

}  // namespace

void paint_command_bar(Viewer& v) {
    static const PString bar = command_bar_text();
    write_at(*v.console, 1, status_row, v.colours.status_attr, bar);
    if (v.print_permission != PrintPermission::none) {
        write_at(*v.console, 9, status_row, v.colours.status_attr, "<P>rint, ");
    }
}

CommandBarRepaint command_bar_repaint(Viewer& v) {
    return CommandBarRepaint{[](void* viewer) { paint_command_bar(*static_cast<Viewer*>(viewer)); },
                             &v};
}

void paint_status(Viewer& v) {
    Console& c = *v.console;
    // paint_status switches console_attr to the status colour and then puts it back, so the text
    // colour that row painting carries is unchanged.
    const Attribute remembered = c.console_attr;
    c.console_attr = v.colours.status_attr;
    write_at(c, 1, status_row, v.colours.status_attr,
             v.view.bottom_line < v.view.index.last_line ? " More.." : " End   ");
    go_to(c, 76, status_row);
    char number[8];
    std::snprintf(number, sizeof number, "%4u", static_cast<unsigned>(v.view.bottom_line));
    console_write(c, number);
    write_at(c, 80, status_row, v.colours.status_attr, " ");
    c.console_attr = remembered;
}

}  // namespace pellix
