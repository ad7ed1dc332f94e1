// The help panel shown by F1 over the text window.
#pragma once

#include "viewer/viewer.h"

namespace pellix {

// Paints the panel, waits for any key, swallows every waiting code and
// repaints the page at the same top line.
void show_help(Viewer& v);

}  // namespace pellix
