// A Markdown source in the viewer, run headless: the contents menu's digits
// and the Alt picks lead to the headings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/viewer_fixture.h"
#include "tools/markdown_source.h"

namespace pellix::test {
namespace {

// Long enough that every heading lies below the first page.
std::string guide() {
    std::string md = "# Guide\n\nAn introduction.\n";
    for (const char* part : {"Setup", "Use", "Repair", "Hints"}) {
        md += std::string("\n## ") + part + "\n\n";
        for (int i = 0; i < 12; ++i)
            md += std::string(part) + " text " + std::to_string(i) + ".\n\n";
    }
    return md;
}

TEST(MarkdownViewer, MenuDigitsAndAltPicksLeadToTheHeadings) {
    struct Case {
        const char* keys;
        int row;
        const char* text;  // the start of that row afterwards
    } const cases[] = {
        {"", 5, "  1 Setup"},  // the menu under the title
        {"2", 2, "Use"},
        {"4", 2, "Hints"},
        {"<Alt-1>", 2, "Setup"},
        {"<Alt-3>", 2, "Repair"},
        {"<Alt-4> <Alt-0>", 5, "  1 Setup"},
    };
    for (const Case& c : cases) {
        ViewerRun run;
        std::vector<SourceDiagnostic> diagnostics;
        ASSERT_TRUE(compile_markdown(guide(), run.image, diagnostics));
        run.start(c.keys);
        const std::string row = run.row(c.row);
        EXPECT_EQ(row.rfind(c.text, 0), 0u) << c.keys << ": " << row;
    }
}

}  // namespace
}  // namespace pellix::test
