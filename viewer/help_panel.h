// The help panel shown by F1 over the text window.
#pragma once

#include "page/page.h"

namespace pellix {

// Paints the panel, waits for any key, swallows every waiting code and
// repaints the page at the same top line.
Exit show_help(Console& c, Page& page);

}  // namespace pellix
