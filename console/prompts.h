// The two short exchanges on the status row: a timed message and a yes/no
// question. Both write over row 25 without clearing it and end by having the
// caller's command bar repainted.
#pragma once

#include "console/console.h"

namespace pellix {

// Repaints the command bar of row 25; supplied by the viewer, which owns it.
struct CommandBarRepaint {
    void (*paint)(void* context) = nullptr;
    void* context = nullptr;
    void operator()() const {
        if (paint != nullptr) paint(context);
    }
};

inline constexpr std::uint16_t flash_message_ms = 2000;

// Shows text and one space at column 1 of row 25 for 2000 ms; consumes no keys.
void flash_message(Console& c, const PString& text, const CommandBarRepaint& repaint);
// Shows question + " ? (Y/N) " and waits for Y or N (raw codes, any case).
bool ask_yes_no(Console& c, const PString& question, const CommandBarRepaint& repaint);

}  // namespace pellix
