#include "page/prompts.h"

namespace pellix {

Exit flash_message(Console& c, const Page& page, const PString& text) {
    PString shown = text;
    shown.push_back(' ');
    write_at(c, 1, status_row, make_attr(0, 15), shown);
    if (const Exit e = delay_ms(c, flash_message_ms)) return e;
    paint_command_bar(c, page);
    return Exit{};
}

Answer ask_yes_no(Console& c, const Page& page, const PString& question) {
    PString shown = question;
    shown.append(" ? (Y/N) ");
    write_at(c, 1, status_row, make_attr(14, 1), shown);
    // Raw codes: the 0 of an extended key is ignored and its scan code is
    // tested like a typed character (Shift-F6, 89, answers yes).
    c.key_wait = KeyWait::answer;
    c.answers = "YN";
    std::uint8_t code = 0;
    do {
        const Key key = read_key_code(c);
        if (key.exit) return Answer{false, key.exit};
        code = upper_case(key.code);
    } while (code != 'Y' && code != 'N');
    c.key_wait = KeyWait::any;
    paint_command_bar(c, page);
    return Answer{code == 'Y', Exit{}};
}

}  // namespace pellix
