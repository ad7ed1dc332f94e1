/*
 * Gathers the figures of a document image as the viewer reads them and turns them into aligned
 * lines of text for a person. figures_of reads the stored length, the title line and a line index,
 * then walks the body bytes from the body start through the end position, counting line ends and
 * recording each link marker it meets. describe_figures only reads the ImageFigures that
 * figures_of returns, so the two are called in that order.
 */
#include "tools/image_info.h"

#include <cstdio>
#include <memory>

#include "document/document.h"
#include "tools/colour_names.h"
#include "tools/extract_source.h"
#include "tools/image_source.h"

namespace pellix {

ImageFigures figures_of(const DocumentImage& image) {
    ImageFigures f;
    f.length = image_length(image);
    std::uint16_t end = end_position_of(image);
    // The body starts after the title line; it is position 1 when there is no title.
    const TitleInfo title = read_title_line(image, end);
    auto index = std::make_unique<DocumentIndex>();
    build_index(image, title.body_start, end, *index);
    f.text_bytes = end;
    f.lines = index->last_line;
    // Position 1 holds the title's letter and the byte before body_start ends the title line, so
    // the title text runs from position 2 to body_start - 2.
    f.has_title = title.body_start > 1;
    for (int p = 2; p + 1 < title.body_start; ++p)
        append_glyph(f.title, text_at(image, p));
    f.permission = title.permission;
    f.status = image.status_colour;
    f.text = image.text_colour;
    f.highlight = image.highlight_colour;
    f.picks = index->pick_count;

    const TextView text = text_of(image);
    // A line end is counted before the marker test, so a link gets the number of the line it
    // stands on, counting from 1 for the first body line.
    int line = 1;
    for (int p = title.body_start; p <= end; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (is_line_end(b)) ++line;
        if (!is_link_marker(b)) continue;
        LinkFigure link;
        link.line = line;
        link.target = link_digits(text, p);
        // The target counts as valid only when it is a line from 1 up to the index's last line.
        link.valid = link_target(text, p, index->last_line) != 0;
        link.menu_key = static_cast<char>(menu_digit_of(text, p, title.body_start));
        // "11": the viewer reads the last '1', but no key gives the entry its author meant.
        const std::string_view number = written_entry_number(text, p, title.body_start);
        // A single digit is already the menu key, so number is kept only for two or more digits.
        if (number.size() > 1) link.number = number;
        link.pick = menu_pick_of(*index, p);
        f.links.push_back(link);
    }
    return f;
}

std::string describe_figures(const ImageFigures& f) {
    std::string out;
    char buffer[160];
    auto add = [&](const std::string& name, const std::string& value) {
        // Pads each name to 12 columns, so every name passed here must be shorter than 12
        // characters.
        out += name + std::string(12 - name.size(), ' ') + value + "\n";
    };
    add("length",
        std::to_string(f.length) + " (" + std::to_string(f.text_bytes) + " text bytes of 10000)");
    add("lines", std::to_string(f.lines));
    add("title", f.has_title
                     ? "\"" + f.title + "\" (" + permission_words(f.permission) + ")"
                     : "none (" + std::string(permission_words(PrintPermission::none)) + ")");
    // The names as a source may write them, the byte as the image holds it.
    auto colour = [&](const char* name, std::uint8_t attribute) {
        std::snprintf(buffer, sizeof buffer, " (0x%02X)", attribute);
        add(name, colour_words(attribute) + buffer);
    };
    colour("status", f.status);
    colour("text", f.text);
    colour("highlight", f.highlight);
    add("menu picks", f.picks == 0 ? "none (Alt-1..9 and Alt-0 do nothing)"
                                   : std::to_string(f.picks) + " (Alt-1.." +
                                         std::to_string(f.picks) + "; Alt-0 the main menu)");
    // Counts the broken links for the summary line before each link gets a line of its own.
    int broken = 0;
    for (const LinkFigure& l : f.links)
        broken += !l.valid;
    add("links", std::to_string(f.links.size()) +
                     (broken ? " (" + std::to_string(broken) + " broken)" : std::string()));
    for (const LinkFigure& l : f.links) {
        std::string where = "  line " + std::to_string(l.line);
        if (!l.number.empty())
            where += ", entry " + l.number + " (no key)";
        else if (l.menu_key)
            where += ", entry " + std::string(1, l.menu_key);
        if (l.pick) where += ", Alt-" + std::to_string(l.pick);
        // Pads the location to 28 columns so that the arrows line up.
        std::snprintf(buffer, sizeof buffer, "%-28s -> %s%s\n", where.c_str(),
                      l.target.empty() ? "(no number)" : ("line " + l.target).c_str(),
                      l.valid ? "" : "  BROKEN");
        out += buffer;
    }
    return out;
}

}  // namespace pellix
