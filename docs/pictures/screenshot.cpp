// Draws the viewer's own cell screen as an SVG picture: the document source
// and keys go in, the 80x25 screen as the program paints it comes out.
// Usage: screenshot SOURCE OUTPUT.svg [KEYS]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "console/headless/headless.h"
#include "tools/image_source.h"
#include "viewer/viewer.h"

namespace {

// Pixel size of one cell, so the picture is 80 × 9 by 25 × 18, 720 by 450.
constexpr int cell_width = 9, cell_height = 18;

// The PC text palette as a VGA shows it.
constexpr const char* palette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Only these three need escaping inside a text element; every other byte becomes its code page 437
// glyph as UTF-8, with byte 0 as a space.
std::string escaped_glyph(std::uint8_t ch) {
    switch (ch) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: break;
    }
    char buf[4];
    const char32_t u = ch == 0 ? U' ' : pellix::cp437_glyphs[ch];
    // Four bytes hold any one code point; the returned count is the string's length.
    return std::string(buf, pellix::encode_utf8(u, buf));
}

std::string svg_of(const pellix::Console& c) {
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(80 * cell_width) +
        "\" height=\"" + std::to_string(25 * cell_height) +
        "\" font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"15\">\n";
    for (int row = 1; row <= 25; ++row) {
        const int y = (row - 1) * cell_height;
        // Backgrounds in runs of one colour, then text in runs of one colour.
        for (int col = 1; col <= 80;) {
            // Without bright backgrounds bit 7 is masked off, so attribute 0x9F paints background
            // 1, not 9.
            const int bg =
                (pellix::cell_at(c, col, row).attr >> 4) & (c.bright_backgrounds ? 0x0F : 0x07);
            int end = col;
            while (end <= 80 && ((pellix::cell_at(c, end, row).attr >> 4) &
                                 (c.bright_backgrounds ? 0x0F : 0x07)) == bg)
                ++end;
            // A row of one background becomes a single 720-pixel rectangle.
            svg += "<rect x=\"" + std::to_string((col - 1) * cell_width) + "\" y=\"" +
                   std::to_string(y) + "\" width=\"" + std::to_string((end - col) * cell_width) +
                   "\" height=\"" + std::to_string(cell_height) + "\" fill=\"" + palette[bg] +
                   "\"/>\n";
            col = end;
        }
        for (int col = 1; col <= 80;) {
            const int fg = pellix::cell_at(c, col, row).attr & 0x0F;
            int end = col;
            std::string text;
            bool visible = false;
            // Text runs by foreground only, spaces included, so each run is one text element
            // placed at its first column.
            while (end <= 80 && (pellix::cell_at(c, end, row).attr & 0x0F) == fg) {
                const std::uint8_t ch = pellix::cell_at(c, end, row).ch;
                visible = visible || (ch != ' ' && ch != 0 && ch != 255);
                text += escaped_glyph(ch);
                ++end;
            }
            // Runs of only blanks (space, 0 or 255) are left out, since they would draw nothing.
            if (visible) {
                // textLength stretches each run to exactly cell_width per cell, so a font of
                // another width cannot shift later columns; the baseline sits 5 pixels above the
                // cell's bottom.
                svg += "<text x=\"" + std::to_string((col - 1) * cell_width) + "\" y=\"" +
                       std::to_string(y + cell_height - 5) + "\" fill=\"" + palette[fg] +
                       "\" textLength=\"" + std::to_string((end - col) * cell_width) +
                       "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\">" + text +
                       "</text>\n";
            }
            col = end;
        }
    }
    return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits 2, as does an unknown key; an invalid source exits 1.
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: screenshot SOURCE OUTPUT.svg [KEYS]\n");
        return 2;
    }
    // A file that cannot be opened reads as an empty source.
    std::ifstream in(argv[1], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    auto image = std::make_unique<pellix::DocumentImage>();
    std::vector<pellix::SourceDiagnostic> diagnostics;
    if (!pellix::compile_source(source, *image, diagnostics)) {
        std::fprintf(stderr, "%s: not a valid document source\n", argv[1]);
        return 1;
    }
    auto console = std::make_unique<pellix::Console>();
    auto viewer = std::make_unique<pellix::Viewer>();
    pellix::headless_reset();
    if (argc == 4 && !pellix::headless_push_keys(argv[3])) {
        std::fprintf(stderr, "unknown key in: %s\n", argv[3]);
        return 2;
    }
    // The viewer runs inside headless_run with a default command line and default print targets;
    // whatever it has painted into console when the run returns is what gets drawn.
    pellix::headless_run([&] {
        return pellix::start_viewer(*console, *viewer, *image, pellix::CommandLine{},
                                    pellix::PrintTargets{});
    });
    std::ofstream out(argv[2], std::ios::binary);
    out << svg_of(*console);
    // Exits 1 if the SVG could not be written; the stream is flushed before the exit code is
    // chosen.
    return out.flush() ? 0 : 1;
}
