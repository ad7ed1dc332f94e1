#include "tools/extract_source.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "charset/cp437.h"
#include "document/document.h"

namespace pellix {

namespace {

void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

std::string hex(std::uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

// A name from the first words of a line: "3. CONTROLS" gives "controls",
// and letters spaced out one by one ("M A I N   M E N U") join up again.
std::string label_for_line(const DocumentImage& image, const LineTable& table, int line,
                           std::set<std::string>& taken) {
    struct Token {
        std::string text;
        int gap = 0;  // bytes between it and the token before
    };
    std::vector<Token> tokens(1);
    for (int p = table.entries[line]; p < table.entries[line + 1]; ++p) {
        const std::uint8_t b = text_at(image, p);
        if (b == link_marker) {  // its digits are not words
            while (is_digit(text_at(image, p + 1)))
                ++p;
            continue;
        }
        if (is_style_code(b)) continue;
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
    append_utf8(out, b == 0 ? U' ' : cp437_glyphs[b]);
}

std::string extract_source(const DocumentImage& image, std::string_view comment) {
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    auto index = std::make_unique<DocumentIndex>();
    std::uint16_t indexed_end = end;
    build_index(image, title.body_start, indexed_end, *index);
    const LineTable& table = index->line_table;
    const int last_line = index->last_line;

    // Links whose digits name an existing line the usual way get a label.
    std::map<int, std::string> labels;  // line -> name
    std::set<std::string> taken;
    std::map<int, int> link_targets;  // marker position -> line
    for (int p = title.body_start; p <= indexed_end; ++p) {
        if (text_at(image, p) != link_marker) continue;
        std::string digits;
        for (int q = p + 1; is_digit(text_at(image, q)) && q <= end; ++q)
            digits.push_back(static_cast<char>(text_at(image, q)));
        if (digits.empty() || digits[0] == '0' || digits.size() > 5) continue;
        const int n = std::stoi(digits);
        if (n > last_line) continue;
        link_targets[p] = n;
        if (!labels.count(n)) labels[n] = label_for_line(image, table, n, taken);
    }

    std::string out;
    if (!comment.empty()) out += "; " + std::string(comment) + "\n";
    out += "status: " + hex(image.status_colour) + "\n";
    out += "text: " + hex(image.text_colour) + "\n";
    out += "highlight: " + hex(image.highlight_colour) + "\n";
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
            const auto target = link_targets.find(p);
            if (target != link_targets.end()) {
                out += "{link " + labels[target->second] + "}";
                while (p < end && is_digit(text_at(image, p + 1)))
                    ++p;
                continue;
            }
            std::string digits;
            while (p < end && is_digit(text_at(image, p + 1)))
                digits.push_back(static_cast<char>(text_at(image, ++p)));
            out += digits.empty() ? "{byte 15}" : "{link " + digits + "}";
            continue;
        }
        switch (b) {
            case 3: out += "{u}"; continue;
            case 4: out += "{/u}"; continue;
            case 5: out += "{/b}"; continue;
            case 6: out += "{b}"; continue;
            case 16: out += "{i}"; continue;
            case 17: out += "{/i}"; continue;
            case '{': out += "{{"; continue;
            case byte_tab: out += "\t"; continue;
            // No glyph of its own, and an invisible one: written as numbers.
            case 0: out += "{byte 0}"; continue;
            case 255: out += "{byte 255}"; continue;
            default: append_utf8(out, cp437_glyphs[b]);
        }
    }
    // The last line may lack its line end.
    if (end > 0 && text_at(image, end) != byte_cr) end_line();
    return out;
}

}  // namespace pellix
