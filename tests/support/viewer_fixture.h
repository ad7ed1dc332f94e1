// Runs whole viewers headlessly on small documents: keys in, cells out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/headless/headless.h"
#include "tests/support/documents.h"
#include "viewer/viewer.h"

namespace pellix::test {

struct DocumentSpec {
    std::string_view text;  // source markup, see docs/user/source-format.md
    std::uint8_t status = 0x0A, text_colour = 0x6F, highlight = 0x4E;
};

// One viewer run: the console, the viewer's records and the document image.
struct ViewerRun {
    Console console;
    Viewer viewer;
    DocumentImage image;
    HeadlessResult result;
    // Set, jobs print into it; unset, they go where PELLIX_PRINTER says.
    MemoryPrint* print_memory = nullptr;

    // Compiles the document (failing the test on a source error).
    void load(const DocumentSpec& spec);
    // Starts the viewer with optional command-line arguments and feeds keys.
    HeadlessResult start(std::string_view keys = "", const HeadlessSetup& setup = {},
                         int argument_count = 0, const char* argument = nullptr);

    const ViewState& view() const { return viewer.page.view; }
    // Row characters as text (code page 437 bytes as they are).
    std::string row(int r) const;
    // The attribute of every cell of a row is attr (gtest message otherwise).
    std::string row_attrs_other_than(int r, Attribute attr, int from = 1, int to = 80) const;
    Attribute attr_at(int column, int r) const;
};

std::unique_ptr<ViewerRun> run_document(const DocumentSpec& spec, std::string_view keys = "",
                                        const HeadlessSetup& setup = {});

}  // namespace pellix::test
