// The viewer program: start-up, the key loop and shutdown.
#pragma once

#include "console/console.h"
#include "document/document_image.h"
#include "find/search_state.h"
#include "viewer/colour_scheme.h"
#include "viewer/view_state.h"

namespace pellix {

// Everything one run of the viewer keeps, in one record so that a test can
// run a viewer and then look at what it left.
struct Viewer {
    Console* console = nullptr;
    ViewState view;
    ColourScheme colours;
    SearchState search;
    AdapterKind adapter_kind = 3;
    PrintPermission print_permission = PrintPermission::none;
};

struct CommandLine {
    int argument_count = 0;  // not counting the program name
    const char* first_argument = nullptr;
};

// Shows the document and runs the key loop; ends the program itself.
[[noreturn]] void run_viewer(Viewer& v, Console& c, const DocumentImage& image,
                             const CommandLine& command_line);
[[noreturn]] void shut_down(Viewer& v);

void paint_title_row(Viewer& v);

}  // namespace pellix
