// Where the 80x25 screen goes in a terminal window of a given size.
#pragma once

#include <cstddef>

#include "console/terminal/screen_writer.h"

namespace pellix {

// The window's size (0 for a size the terminal did not tell) placed into
// `setup`: 80x25 and up in the top left corner, 80x24 without the title
// row. Returns false when the window is smaller: the notice shows instead.
bool place_screen(int lines, int columns, ScreenSetup& setup);

// The two lines shown in a window too small for the screen, CR LF between
// them. Returns the length written (at most `size` - 1, NUL-terminated).
std::size_t small_window_notice(const ScreenSetup& setup, char* out, std::size_t size);

}  // namespace pellix
