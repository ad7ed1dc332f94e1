#include "console/prompts.h"

namespace pellix {

void flash_message(Console& c, const PString& text, const CommandBarRepaint& repaint) {
    PString shown = text;
    shown.push_back(' ');
    write_at(c, 1, 25, make_attr(0, 15), shown);
    delay_ms(c, flash_message_ms);
    repaint();
}

bool ask_yes_no(Console& c, const PString& question, const CommandBarRepaint& repaint) {
    PString shown = question;
    shown.append(" ? (Y/N) ");
    write_at(c, 1, 25, make_attr(14, 1), shown);
    std::uint8_t code = 0;
    // Raw codes: the 0 of an extended key is ignored and its scan code is
    // tested like a typed character (Shift-F6, 89, answers yes).
    do {
        code = read_key_code(c);
        if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 32);
    } while (code != 'Y' && code != 'N');
    repaint();
    return code == 'Y';
}

}  // namespace pellix
