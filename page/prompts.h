// The two short exchanges on the status row: a timed message and a yes/no
// question. Both write over row 25 without clearing it and end by painting
// the command bar again.
#pragma once

#include "page/page.h"

namespace pellix {

inline constexpr std::uint16_t flash_message_ms = 2000;

// Shows text and one space at column 1 of row 25 for 2000 ms; consumes no keys.
Exit flash_message(Console& c, const Page& page, const PString& text);

struct Answer {
    bool yes = false;
    Exit exit;
};
// Shows question + " ? (Y/N) " and waits for Y or N (raw codes, any case).
Answer ask_yes_no(Console& c, const Page& page, const PString& question);

}  // namespace pellix
