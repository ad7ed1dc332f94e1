// The viewer in a browser page: the same start-up and key loop as the
// programs, the colour argument from the page's address (#7); print jobs go
// to the page through the page's print sink.
#include "viewer/viewer.h"

int main(int argc, char** argv) {
    static pellix::Console console;
    static pellix::Viewer viewer;
    return pellix::start_viewer(console, viewer, pellix::program_image,
                                pellix::CommandLine{argc - 1, argc > 1 ? argv[1] : nullptr},
                                pellix::print_targets_from_environment());
}
