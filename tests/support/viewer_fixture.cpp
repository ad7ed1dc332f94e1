/*
 * Runs one whole viewer headlessly. load compiles the document source into the run's image. start
 * resets the headless console with the keys queued and runs the viewer on that image. The row and
 * attribute readers then inspect the console's cells. load must come before start, because start
 * hands the image to the viewer; run_document makes both calls in that order.
 */
#include "tests/support/viewer_fixture.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/image_source.h"

namespace pellix::test {

void ViewerRun::load(const DocumentSpec& spec) {
    std::vector<SourceDiagnostic> diagnostics;
    const bool ok =
        compile_text(spec.text, spec.status, spec.text_colour, spec.highlight, image, diagnostics);
    // Each diagnostic becomes its own test failure, written as line:column: message. The loop does
    // not stop, so every diagnostic is reported.
    for (const auto& d : diagnostics)
        ADD_FAILURE() << d.line << ":" << d.column << ": " << d.message;
    EXPECT_TRUE(ok);
}

HeadlessResult ViewerRun::start(std::string_view keys, const HeadlessSetup& setup,
                                int argument_count, const char* argument) {
    headless_reset(setup);
    // If the key notation is bad, the test fails, but the run still goes ahead.
    EXPECT_TRUE(headless_push_keys(keys)) << "bad key notation: " << keys;
    PrintTargets printing = print_targets_from_environment();
    // print_memory replaces the memory target that the environment set. If print_memory is null,
    // jobs go wherever the environment's targets lead.
    printing.memory = print_memory;
    // headless_run calls the lambda, so the viewer runs inside it. The outcome is kept in result
    // and also returned.
    result = headless_run([&] {
        return start_viewer(console, viewer, image, CommandLine{argument_count, argument},
                            printing);
    });
    return result;
}

std::string ViewerRun::row(int r) const {
    std::string s;
    for (int col = 1; col <= screen_columns; ++col)
        s.push_back(static_cast<char>(cell_at(console, col, r).ch));
    return s;
}

std::string ViewerRun::row_attrs_other_than(int r, Attribute attr, int from, int to) const {
    std::string out;
    for (int col = from; col <= to; ++col) {
        const Attribute a = cell_at(console, col, r).attr;
        if (a != attr) {
            char buf[40];
            // A cell in column 5 with attribute 0x4E adds "col 5: 4E; ". An empty string means
            // every cell from "from" to "to" had attr.
            std::snprintf(buf, sizeof buf, "col %d: %02X; ", col, a);
            out += buf;
        }
    }
    return out;
}

Attribute ViewerRun::attr_at(int column, int r) const {
    return cell_at(console, column, r).attr;
}

std::unique_ptr<ViewerRun> run_document(const DocumentSpec& spec, std::string_view keys,
                                        const HeadlessSetup& setup) {
    auto run = std::make_unique<ViewerRun>();
    run->load(spec);
    run->start(keys, setup);
    return run;
}

}  // namespace pellix::test
