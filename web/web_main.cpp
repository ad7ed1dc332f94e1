// The viewer in a browser page: the same start-up and key loop as the
// programs, the colour argument from the page's address (#7); print jobs go
// to the page through the page's print sink, and taps on the grid are read
// by the viewer's own rules.
#include <emscripten.h>

#include "console/platform.h"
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

}  // extern "C"

int main(int argc, char** argv) {
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argc - 1, argc > 1 ? argv[1] : nullptr},
                                pellix::print_targets_from_environment());
}
