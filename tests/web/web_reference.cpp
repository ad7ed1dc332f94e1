// The cells the headless back end shows after a key script, for the browser
// test to hold the web page's grid against: the same engine, another back
// end. Print jobs go where the programs send them (files in the current
// folder), so a page's download can be compared with the native job's file.
// Usage: web-reference SOURCE KEYS [ARGUMENT]
// Prints JSON: {"rows": [25 strings], "attrs": [25 strings of 80 hex pairs],
// "bright": bool, "ended": bool}.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/headless/headless.h"
#include "tools/diagnostics.h"
#include "tools/program_file.h"
#include "tools/source_review.h"
#include "viewer/viewer.h"

namespace {

std::string json_string(const std::string& utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: web-reference SOURCE KEYS [ARGUMENT]\n");
        return 2;
    }
    std::string source, error;
    if (!pellix::read_file(argv[1], source, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    auto image = std::make_unique<pellix::DocumentImage>();
    std::vector<pellix::SourceDiagnostic> diagnostics;
    pellix::check_source(source, *image, diagnostics);
    if (pellix::has_errors(diagnostics)) {
        std::fprintf(stderr, "%s: does not compile\n", argv[1]);
        return 1;
    }
    pellix::headless_reset();
    if (!pellix::headless_push_keys(argv[2])) {
        std::fprintf(stderr, "bad keys: %s\n", argv[2]);
        return 2;
    }
    static pellix::Console console;
    static pellix::Viewer viewer;
    const pellix::HeadlessResult result = pellix::headless_run([&] {
        return pellix::start_viewer(console, viewer, *image,
                                    pellix::CommandLine{argc - 3, argc > 3 ? argv[3] : nullptr},
                                    pellix::print_targets_from_environment());
    });
    std::string rows, attrs;
    for (int row = 1; row <= pellix::screen_rows; ++row) {
        std::string text, hex;
        for (int col = 1; col <= pellix::screen_columns; ++col) {
            const pellix::Cell& cell = pellix::cell_at(console, col, row);
            char buf[4];
            text.append(buf, pellix::encode_utf8(pellix::cp437_glyphs[cell.ch], buf));
            std::snprintf(buf, sizeof buf, "%02x", cell.attr);
            hex += buf;
        }
        rows += (row > 1 ? "," : "") + json_string(text);
        attrs += (row > 1 ? ",\"" : "\"") + hex + "\"";
    }
    std::printf("{\"rows\":[%s],\"attrs\":[%s],\"bright\":%s,\"ended\":%s}\n", rows.c_str(),
                attrs.c_str(), console.bright_backgrounds ? "true" : "false",
                result.end == pellix::RunEnd::exited ? "true" : "false");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
