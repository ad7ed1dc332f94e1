#include "tools/extract_source.h"

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "document/document.h"
#include "tools/colour_names.h"
#include "tools/markup.h"

namespace pellix {

namespace {

// A name from the first words of a line: "3. CONTROLS" gives "controls",
// and letters spaced out one by one ("M A I N   M E N U") join up again.
std::string label_for_line(const DocumentImage& image, const LineTable& table, int line,
                           std::set<std::string>& taken) {
    struct Token {
        std::string text;
        int gap = 0;  // bytes between it and the token before
    };
    std::vector<Token> tokens(1);
    for (int p = table.entries[line]; p < table.entries[line + 1];) {
        const TextStep step = text_step(text_of(image), p);
        p = step.next;
        // Style codes, and a link with its digits, are no words.
        if (step.piece == Piece::link || step.piece == Piece::style) continue;
        const std::uint8_t b = step.byte;
        if (b < 128 && std::isalnum(b)) {
            tokens.back().text.push_back(static_cast<char>(std::tolower(b)));
        } else if (tokens.back().text.empty()) {
            ++tokens.back().gap;
        } else {
            tokens.push_back(Token{{}, 1});
        }
    }
    std::vector<std::string> words;
    bool spaced = false;  // the word before is made of single letters
    for (const Token& t : tokens) {
        // A name starts with a letter; numbers after the first word stay.
        if (t.text.empty() ||
            (words.empty() && !std::isalpha(static_cast<unsigned char>(t.text[0])))) {
            spaced = false;
            continue;
        }
        const bool single =
            t.text.size() == 1 && std::isalpha(static_cast<unsigned char>(t.text[0]));
        if (single && spaced && t.gap == 1) {
            words.back() += t.text;
            continue;
        }
        spaced = single;
        words.push_back(t.text);
    }
    std::string name;
    for (std::size_t i = 0; i < words.size() && i < 3; ++i)
        name += (i ? "-" : "") + words[i];
    if (name.empty()) name = "line-" + std::to_string(line);
    std::string unique = name;
    for (int k = 2; taken.count(unique); ++k)
        unique = name + "-" + std::to_string(k);
    taken.insert(unique);
    return unique;
}

}  // namespace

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
    std::set<std::string> taken;
    std::map<int, int> link_targets;  // marker position -> line
    for (int p = title.body_start; p <= indexed_end; ++p) {
        if (text_at(image, p) != link_marker) continue;
        const int n = link_target(text, p, index->last_line);
        // {link name} writes no leading zeros: such digits stay as they are.
        if (n == 0 || text_at(image, p + 1) == '0') continue;
        link_targets[p] = n;
        if (!labels.count(n)) labels[n] = label_for_line(image, table, n, taken);
    }

    std::string out;
    if (!comment.empty()) out += "; " + std::string(comment) + "\n";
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
        if (b == byte_cr) {
            if (p >= title.body_start) end_line();
            out.push_back('\n');
            ++line;
            continue;
        }
        if (b == link_marker) {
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
        switch (b) {
            case '{': out += "{{"; continue;
            case byte_tab: out += "\t"; continue;
            // No glyph of its own, and an invisible one: written as numbers.
            case 0: out += "{byte 0}"; continue;
            case 255: out += "{byte 255}"; continue;
            default: append_glyph(out, b);
        }
    }
    // The last line may lack its line end.
    if (end > 0 && text_at(image, end) != byte_cr) end_line();
    return out;
}

}  // namespace pellix
