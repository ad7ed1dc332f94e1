/*
 * Fits the fixed text screen into a terminal window. place_screen records the window size and the
 * first row in a ScreenSetup and says whether the screen fits. small_window_notice formats the
 * message shown instead when it does not.
 */
#include "console/terminal/terminal_layout.h"

#include <cstdio>

#include "console/console.h"

namespace pellix {

namespace {
constexpr int smallest_rows = 24;  // at 24 rows the title row is left out
}

bool place_screen(int lines, int columns, ScreenSetup& setup) {
    // An unknown or zero size is taken as exactly the screen's size.
    if (lines <= 0 || columns <= 0) {
        lines = screen_rows;
        columns = screen_columns;
    }
    // Sizes are clamped to fit 16 bits.
    setup.lines = static_cast<std::uint16_t>(lines < 0xFFFF ? lines : 0xFFFF);
    setup.columns = static_cast<std::uint16_t>(columns < 0xFFFF ? columns : 0xFFFF);
    setup.first_row = lines >= screen_rows ? 1 : 2;
    return columns >= screen_columns && lines >= smallest_rows;
}

std::size_t small_window_notice(const ScreenSetup& setup, char* out, std::size_t size) {
    if (size == 0) return 0;
    const int n = std::snprintf(out, size,
                                "Please make the window at least 80 columns by 24 rows.\r\n"
                                "This window is %d x %d.",
                                setup.columns, setup.lines);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf reports the untruncated length, so for size 10 the result is 9.
    return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

}  // namespace pellix
