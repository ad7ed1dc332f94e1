// The viewer in a browser page: the same start-up and key loop as the
// programs, the colour argument from the page's address (#7); print jobs go
// to the page through the page's print sink, and taps on the grid are read
// by the viewer's own rules. The page asks where the document is, to keep
// the place in the browser's history and to show the part of the screen
// that matters.
#include <emscripten.h>

#include "console/keys.h"
#include "console/platform.h"
#include "page/page.h"
#include "viewer/navigation.h"
#include "viewer/viewer.h"

namespace {

pellix::Console console;
pellix::Viewer viewer;

}  // namespace

extern "C" {

// The key a tap on the cell (column, row) stands for, as the extended flag
// times 256 plus the code, or -1. Only while the key loop waits with no key
// queued: then the page the tap was aimed at is the page the key will meet.
EMSCRIPTEN_KEEPALIVE int pellix_web_tap(int row, int column) {
    if (console.key_wait != pellix::KeyWait::command || pellix::platform_key_waiting()) return -1;
    const pellix::TapKey k = pellix::tap_key(viewer.page, row, column);
    return k.known ? (k.extended ? 256 : 0) + k.code : -1;
}

// 1 when the document lets itself be printed, so the page offers Print.
EMSCRIPTEN_KEEPALIVE int pellix_web_can_print() {
    return viewer.page.print_permission != pellix::PrintPermission::none ? 1 : 0;
}

// The place: the line on row 2. The page keeps it in the browser's history.
EMSCRIPTEN_KEEPALIVE int pellix_web_place() {
    const int bottom = viewer.page.view.bottom_line;
    return bottom > pellix::text_rows ? bottom - (pellix::text_rows - 1) : 1;
}

// Shows the page from line on row 2, as Back or a reload asks; only while
// the key loop waits with no key queued. 1 when done.
EMSCRIPTEN_KEEPALIVE int pellix_web_go_to(int line) {
    if (console.key_wait != pellix::KeyWait::command || pellix::platform_key_waiting()) return 0;
    const int last = viewer.page.view.index.last_line;
    pellix::show_page(console, viewer.page,
                      static_cast<std::uint16_t>(line < 1      ? 1
                                                 : line > last ? last
                                                               : line));
    if (pellix::paint_status(console, viewer.page)) return 0;
    pellix::platform_show(console);
    return 1;
}

// The last match highlighted: its count (so the page sees a new one) times
// 2^24, its row times 2^16, its first column times 256, its last column.
EMSCRIPTEN_KEEPALIVE int pellix_web_match() {
    const pellix::ShownMatch& m = viewer.search.shown_match;
    return (m.shown & 127) << 24 | m.row << 16 | m.first_column << 8 | m.last_column;
}

// 1 while the help panel waits for its key: any key, in F1's turn of the
// key loop.
EMSCRIPTEN_KEEPALIVE int pellix_web_help_open() {
    return console.key_wait == pellix::KeyWait::any && viewer.page.view.last_key == pellix::scan::f1
               ? 1
               : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argc - 1, argc > 1 ? argv[1] : nullptr},
                                pellix::print_targets_from_environment());
}
