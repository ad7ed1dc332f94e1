#include "tools/image_source.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "console/cp437.h"
#include "document/document.h"

namespace pellix {

namespace {

constexpr int max_line_columns = 80;

struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
    std::vector<SourceDiagnostic>& diagnostics;

    void error(int l, int c, std::string message) {
        diagnostics.push_back(SourceDiagnostic{l, c, std::move(message)});
    }
};

// Decodes one UTF-8 character; an invalid sequence gives nullopt and skips a byte.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    int extra = b0 < 0x80             ? 0
                : (b0 & 0xE0) == 0xC0 ? 1
                : (b0 & 0xF0) == 0xE0 ? 2
                : (b0 & 0xF8) == 0xF0 ? 3
                                      : -1;
    if (extra < 0 || pos + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
        ++pos;
        return std::nullopt;
    }
    char32_t u = extra == 0 ? b0 : (b0 & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return std::nullopt;
        }
        u = (u << 6) | (b & 0x3F);
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return u;
}

std::optional<long> parse_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    long value = 0;
    for (char ch : s) {
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : 99;
        if (d >= base) return std::nullopt;
        value = value * base + d;
        if (value > 1000000) return std::nullopt;
    }
    return value;
}

// Bytes whose glyphs would turn into line ends, tabs, link markers or style codes.
bool has_meaning(int b) {
    return b == 9 || b == 13 || b == 15 || is_style_code(static_cast<std::uint8_t>(b));
}

struct Output {
    std::string bytes;
    std::vector<int> line_source;  // source line on which each document line starts
};

void read_markup(Reader& r, Output& out, int line, int column) {
    const std::size_t close = r.text.find('}', r.pos);
    const std::size_t newline = r.text.find('\n', r.pos);
    if (close == std::string_view::npos || (newline != std::string_view::npos && newline < close)) {
        r.error(line, column,
                "unterminated markup: '{' without '}' on the same line (write '{{' for a brace)");
        return;
    }
    const std::string_view body = r.text.substr(r.pos, close - r.pos);
    r.column += static_cast<int>(close - r.pos) + 1;
    r.pos = close + 1;
    struct Style {
        std::string_view name;
        char byte;
    };
    static constexpr Style styles[] = {{"u", 3},  {"/u", 4}, {"b", 6},
                                       {"/b", 5}, {"i", 16}, {"/i", 17}};
    for (const Style& s : styles) {
        if (body == s.name) {
            out.bytes.push_back(s.byte);
            return;
        }
    }
    const std::size_t space = body.find(' ');
    const std::string_view word = body.substr(0, space);
    const std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    const auto n = parse_number(arg);
    if (word == "link") {
        // Any run of digits: a target too large to exist is still a link.
        if (arg.empty() || arg.find_first_not_of("0123456789") != std::string_view::npos) {
            r.error(line, column, "link target must be a decimal line number: {link 12}");
            return;
        }
        out.bytes.push_back(static_cast<char>(link_marker));
        out.bytes.append(arg);
        return;
    }
    if (word == "byte") {
        if (!n || *n > 255) {
            r.error(line, column, "byte value must be 0..255: {byte 7} or {byte 0x07}");
            return;
        }
        out.bytes.push_back(static_cast<char>(*n));
        return;
    }
    r.error(line, column, "unknown markup '{" + std::string(body) + "}'");
}

// Columns a document line takes on screen: TAB 8, hidden bytes none.
int line_width(std::string_view line) {
    int width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(line[i]);
        if (b == byte_tab) {
            width += 8;
        } else if (b == link_marker) {
            while (i + 1 < line.size() && is_digit(static_cast<std::uint8_t>(line[i + 1])))
                ++i;
        } else if (!is_style_code(b)) {
            ++width;
        }
    }
    return width;
}

void check_document(Reader& r, const Output& out, int text_first_line) {
    const std::string& t = out.bytes;
    if (t.size() > static_cast<std::size_t>(text_capacity)) {
        r.error(text_first_line, 1,
                "the text is " + std::to_string(t.size()) + " bytes; at most " +
                    std::to_string(text_capacity) + " fit");
    }
    std::size_t body_start = 0;
    if (!t.empty() && (t[0] == '#' || t[0] == 'p' || t[0] == 'f')) {
        const std::size_t cr = t.find('\r');
        if (cr == std::string::npos) {
            r.error(text_first_line, 1, "the title line has no line end");
        } else {
            body_start = cr + 1;
        }
    }
    std::size_t line_ends = 0;
    for (std::size_t i = body_start; i < t.size(); ++i)
        line_ends += t[i] == '\r';
    constexpr std::size_t max_line_ends = line_table_capacity - 2;
    if (line_ends > max_line_ends) {
        r.error(text_first_line, 1,
                "the body has " + std::to_string(line_ends) + " line ends; at most " +
                    std::to_string(max_line_ends) + " can be indexed");
    }
    std::size_t start = 0;
    for (std::size_t k = 0; start <= t.size() && k < out.line_source.size(); ++k) {
        std::size_t end = t.find('\r', start);
        if (end == std::string::npos) end = t.size();
        const int width = line_width(std::string_view(t).substr(start, end - start));
        if (width > max_line_columns) {
            r.error(out.line_source[k], 1,
                    "line is " + std::to_string(width) +
                        " columns wide; at most 80 fit (a TAB counts 8)");
        }
        start = end + 1;
    }
}

}  // namespace

void make_image(std::string_view text_bytes, std::uint8_t status, std::uint8_t text_colour,
                std::uint8_t highlight, DocumentImage& image) {
    const std::size_t n = text_bytes.size() < text_capacity ? text_bytes.size() : text_capacity;
    const std::size_t length = n + 1;
    image.length[0] = static_cast<std::uint8_t>(length & 0xFF);
    image.length[1] = static_cast<std::uint8_t>(length >> 8);
    std::memcpy(image.marker, marker_bytes, sizeof image.marker);
    std::memset(image.text_area, ' ', sizeof image.text_area);
    std::memcpy(image.text_area, text_bytes.data(), n);
    image.status_colour = status;
    image.text_colour = text_colour;
    image.highlight_colour = highlight;
}

namespace {

bool compile_body(std::string_view text, int first_line, std::uint8_t status,
                  std::uint8_t text_colour, std::uint8_t highlight, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics) {
    const std::size_t errors_before = diagnostics.size();
    Reader r{text, 0, first_line, 1, diagnostics};
    Output out;
    out.line_source.push_back(first_line);
    while (r.pos < text.size()) {
        const int line = r.line, column = r.column;
        const char ch = text[r.pos];
        if (ch == '\n' || (ch == '\r' && r.pos + 1 < text.size() && text[r.pos + 1] == '\n')) {
            r.pos += ch == '\r' ? 2 : 1;
            out.bytes.push_back('\r');
            ++r.line;
            r.column = 1;
            out.line_source.push_back(r.line);
            continue;
        }
        if (ch == '{') {
            ++r.pos;
            ++r.column;
            if (r.pos < text.size() && text[r.pos] == '{') {
                ++r.pos;
                ++r.column;
                out.bytes.push_back('{');
            } else {
                read_markup(r, out, line, column);
            }
            continue;
        }
        if (ch == '\t') {
            ++r.pos;
            ++r.column;
            out.bytes.push_back('\t');
            continue;
        }
        const auto u = decode_utf8(text, r.pos);
        ++r.column;
        if (!u) {
            r.error(line, column, "invalid UTF-8");
            continue;
        }
        const int b = cp437_byte_for(*u);
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(*u));
        if (b < 0) {
            r.error(line, column, std::string("character ") + hex + " has no code page 437 byte");
        } else if (has_meaning(b)) {
            r.error(line, column,
                    std::string("character ") + hex + " would be read as control byte " +
                        std::to_string(b) + "; write {byte " + std::to_string(b) +
                        "} if that is meant");
        } else {
            out.bytes.push_back(static_cast<char>(b));
        }
    }
    check_document(r, out, first_line);
    make_image(out.bytes, status, text_colour, highlight, image);
    return diagnostics.size() == errors_before;
}

}  // namespace

bool compile_text(std::string_view text, std::uint8_t status, std::uint8_t text_colour,
                  std::uint8_t highlight, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics) {
    return compile_body(text, 1, status, text_colour, highlight, image, diagnostics);
}

bool compile_source(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics) {
    std::optional<long> colours[3];
    static constexpr std::string_view names[3] = {"status", "text", "highlight"};
    std::size_t pos = 0;
    int line = 1;
    bool separator = false;
    const std::size_t errors_before = diagnostics.size();
    while (pos < source.size()) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view l = source.substr(pos, end - pos);
        if (l.ends_with('\r')) l.remove_suffix(1);
        pos = end + 1;
        if (l == "---") {
            separator = true;
            break;
        }
        if (!l.empty() && l[0] != ';') {
            const std::size_t colon = l.find(':');
            std::string_view name = l.substr(0, colon);
            std::string_view value =
                colon == std::string_view::npos ? std::string_view{} : l.substr(colon + 1);
            while (value.starts_with(' ') || value.starts_with('\t'))
                value.remove_prefix(1);
            while (value.ends_with(' ') || value.ends_with('\t'))
                value.remove_suffix(1);
            bool known = false;
            for (int i = 0; i < 3; ++i) {
                if (name != names[i]) continue;
                known = true;
                colours[i] = parse_number(value);
                if (!colours[i] || *colours[i] > 255) {
                    colours[i].reset();
                    diagnostics.push_back(
                        {line, 1,
                         "colour '" + std::string(name) + "' must be 0..255, decimal or 0x.."});
                }
            }
            if (!known)
                diagnostics.push_back({line, 1, "unknown header line '" + std::string(l) + "'"});
        }
        ++line;
    }
    if (!separator) {
        diagnostics.push_back({line, 1, "no '---' line ends the header"});
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!colours[i] && diagnostics.size() == errors_before) {
            diagnostics.push_back(
                {1, 1, "the header needs a '" + std::string(names[i]) + ":' colour"});
        }
    }
    const bool body_ok =
        compile_body(source.substr(pos < source.size() ? pos : source.size()), line + 1,
                     static_cast<std::uint8_t>(colours[0].value_or(0)),
                     static_cast<std::uint8_t>(colours[1].value_or(0)),
                     static_cast<std::uint8_t>(colours[2].value_or(0)), image, diagnostics);
    return body_ok && diagnostics.size() == errors_before;
}

}  // namespace pellix
