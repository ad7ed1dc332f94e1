/*
 * Paints row 25. The command bar is built once into a static string; when printing is permitted,
 * "<P>rint, " is written over its leading blanks. paint_status writes " More.." or " End   " over
 * columns 1..7 and the bottom line number, right-aligned in four columns, from column 76.
 */
#include <cstdio>

#include "page/page.h"

namespace pellix {

namespace {

PString command_bar_text() {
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

void paint_command_bar(Console& c, const Page& page) {
    static const PString bar = command_bar_text();
    write_at(c, 1, status_row, page.colours.status_attr, bar);
    // The bar starts with 17 blanks, so the 9 characters written at column 9 fill columns 9..17
    // and cover none of its words.
    if (page.print_permission != PrintPermission::none) {
        write_at(c, 9, status_row, page.colours.status_attr, "<P>rint, ");
    }
}

Exit paint_status(Console& c, const Page& page) {
    const ViewState& s = page.view;
    // console_write paints in console_attr, so the attribute is switched for the number and put
    // back afterwards, keeping the text rows' carried-over attribute.
    const Attribute remembered = c.console_attr;
    c.console_attr = page.colours.status_attr;
    write_at(c, 1, status_row, page.colours.status_attr,
             s.bottom_line < s.index.last_line ? " More.." : " End   ");
    go_to(c, 76, status_row);
    char number[8];
    std::snprintf(number, sizeof number, "%4u", static_cast<unsigned>(s.bottom_line));
    if (const Exit e = console_write(c, number)) return e;
    write_at(c, 80, status_row, page.colours.status_attr, " ");
    c.console_attr = remembered;
    return Exit{};
}

}  // namespace pellix
