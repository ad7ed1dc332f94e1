#include "tools/extract_source.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "document/document.h"
#include "tools/colour_names.h"
#include "tools/label_names.h"
#include "tools/markup.h"

namespace pellix {

void append_glyph(std::string& out, std::uint8_t b) {
    char utf8[4];
    out.append(utf8, encode_utf8(cp437_glyphs[b], utf8));
}

std::string extract_source(const DocumentImage& image, std::string_view comment) {
    const TextView text = text_of(image);
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    auto index = std::make_unique<DocumentIndex>();
    std::uint16_t indexed_end = end;
    build_index(image, title.body_start, indexed_end, *index);
    const LineTable& table = index->line_table;

    // Links whose digits name an existing line the usual way get a label.
    std::map<int, std::string> labels;  // line -> name
    TakenNames taken;
    std::map<int, int> link_targets;  // marker position -> line
    for (int p = next_link_marker(text, title.body_start, indexed_end); p != 0;
         p = next_link_marker(text, p + 1, indexed_end)) {
        const int n = link_target(text, p, index->last_line);
        // {link name} writes no leading zeros: such digits stay as they are.
        if (n == 0 || link_digits(text, p).starts_with('0')) continue;
        link_targets[p] = n;
        if (!labels.count(n))
            labels[n] = label_from_words(text, table.entries[n], table.entries[n + 1],
                                         "line-" + std::to_string(n), taken);
    }

    std::string out;
    if (!comment.empty()) {
        out += "; " + std::string(comment) + "\n";
        // A viewer keeps the document, not its source: one made from
        // Markdown comes back in this format.
        out += "; " + std::string(extract_format_note) + "\n";
    }
    out += "status: " + colour_words(image.status_colour) + "\n";
    out += "text: " + colour_words(image.text_colour) + "\n";
    out += "highlight: " + colour_words(image.highlight_colour) + "\n";
    out += title.body_start > 1 ? "title: yes\n" : "title: no\n";
    out += "---\n";

    int line = title.body_start > 1 ? 0 : 1;  // body line of the position p
    auto end_line = [&] {
        const auto it = labels.find(line);
        if (it != labels.end()) out += "{label " + it->second + "}";
    };
    for (int p = 1; p <= end; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (is_line_end(b)) {
            if (p >= title.body_start) end_line();
            out.push_back('\n');
            ++line;
            continue;
        }
        if (is_link_marker(b)) {
            const std::string_view digits = link_digits(text, p);
            const auto target = link_targets.find(p);
            if (target != link_targets.end()) {
                out += "{link " + labels[target->second] + "}";
            } else {
                out += digits.empty() ? "{byte 15}" : "{link " + std::string(digits) + "}";
            }
            p += static_cast<int>(digits.size());
            continue;
        }
        if (const StyleCode* style = style_code(b)) {
            out += markup_of(*style);
            continue;
        }
        if (is_tab(b)) {
            out += "\t";
            continue;
        }
        switch (b) {
            case '{': out += "{{"; continue;
            // No glyph of its own, and an invisible one: written as numbers.
            case 0: out += "{byte 0}"; continue;
            case 255: out += "{byte 255}"; continue;
            default: append_glyph(out, b);
        }
    }
    // The last line may lack its line end.
    if (end > 0 && !is_line_end(text_at(image, end))) end_line();
    return out;
}

}  // namespace pellix
