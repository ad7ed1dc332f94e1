// The viewer program: start-up, the key loop and shutdown.
#pragma once

#include "console/console.h"
#include "console/field_editor.h"
#include "document/document_image.h"
#include "find/search_state.h"
#include "page/page.h"
#include "print/print_stream.h"

namespace pellix {

// Everything one run of the viewer keeps besides the console, in one record
// so that a test can run a viewer and then look at what it left.
struct Viewer {
    Page page;
    SearchState search;
    FieldEditor editor;
    AdapterKind adapter_kind = 3;
    PrintTargets printing;
};

struct CommandLine {
    int argument_count = 0;  // not counting the program name
    const char* first_argument = nullptr;
};

// Shows the document and runs the key loop until the program is to end;
// gives the exit code.
int run_viewer(Console& c, Viewer& v, const DocumentImage& image, const CommandLine& command_line,
               const PrintTargets& printing);
// Esc: the screen cleared in the attribute found at start; exit code 0.
Exit shut_down(Console& c, Viewer& v);

// What a program does: starts the console, runs the viewer and gives the
// display back. Tests, fuzzers and benchmarks start viewers the same way.
int start_viewer(Console& c, Viewer& v, const DocumentImage& image, const CommandLine& command_line,
                 const PrintTargets& printing);

}  // namespace pellix
