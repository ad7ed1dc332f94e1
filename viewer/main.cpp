#include "console/console.h"
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    // Static: the line table alone is 14 KB, and nothing is allocated later.
    static pellix::Console console;
    static pellix::Viewer viewer;
    pellix::console_start(console);
    pellix::screen_init(console);
    pellix::cursor_init(console);
    pellix::run_viewer(viewer, console, pellix::program_image,
                       pellix::CommandLine{argc - 1, argc > 1 ? argv[1] : nullptr});
}
