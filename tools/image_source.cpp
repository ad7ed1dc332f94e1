#include "tools/image_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "document/document.h"

namespace pellix {

namespace {

// The line end as it stands in the text being compiled.
constexpr char line_end = static_cast<char>(byte_cr);

enum class TitleRequest : std::uint8_t { unspecified, yes, no };

std::size_t error_count(const std::vector<SourceDiagnostic>& diagnostics) {
    std::size_t n = 0;
    for (const auto& d : diagnostics)
        n += d.severity == Severity::error;
    return n;
}

// Line and column (in characters) of byte index i, counting from `start`.
SourcePosition position_of(std::string_view s, std::size_t i, SourcePosition start) {
    SourcePosition p = start;
    for (std::size_t k = 0; k < i && k < s.size(); ++k) {
        if (s[k] == '\n') {
            ++p.line;
            p.column = 1;
        } else if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) {
            ++p.column;
        }
    }
    return p;
}

// Reports a source that is not UTF-8 once, not at every foreign byte.
bool check_utf8(std::string_view s, SourcePosition start,
                std::vector<SourceDiagnostic>& diagnostics) {
    std::size_t count = 0;
    const std::size_t at = first_invalid_utf8(s, count);
    if (at == std::string_view::npos) return true;
    const SourcePosition p = position_of(s, at, start);
    char message[160];
    std::snprintf(message, sizeof message,
                  "the source is not valid UTF-8 (byte 0x%02X here%s); save it as UTF-8",
                  static_cast<unsigned>(static_cast<unsigned char>(s[at])),
                  count > 1 ? (", and " + std::to_string(count - 1) + " more").c_str() : "");
    diagnostics.push_back(diagnostic_at(p.line, p.column, message));
    return false;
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

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

struct Label {
    std::size_t document_line = 0;  // line ends before it, so 0 is the first line
    SourcePosition where;
};

struct Reader {
    std::string_view text;
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
    std::vector<SourceDiagnostic>& diagnostics;
    CompiledText& out;
    std::size_t line_ends = 0;
    std::map<std::string, Label, std::less<>> labels;

    void error(int l, int c, std::string message) {
        diagnostics.push_back(diagnostic_at(l, c, std::move(message)));
    }
    void put(char b, int l, int c) {
        out.text.push_back(b);
        out.origin.push_back({l, c});
        line_ends += b == line_end;
    }
};

void read_markup(Reader& r, int line, int column) {
    const std::size_t close = r.text.find('}', r.pos);
    const std::size_t newline = r.text.find('\n', r.pos);
    if (close == std::string_view::npos || (newline != std::string_view::npos && newline < close)) {
        r.error(line, column,
                "unterminated markup: '{' without '}' on the same line (write '{{' for a brace)");
        return;
    }
    const std::string_view body = r.text.substr(r.pos, close - r.pos);
    r.column += static_cast<int>(position_of(body, body.size(), {0, 0}).column) + 1;
    r.pos = close + 1;
    for (const StyleCode& s : style_codes) {
        if (body == s.markup) {
            r.put(static_cast<char>(s.byte), line, column);
            return;
        }
    }
    const std::size_t space = body.find(' ');
    const std::string_view word = body.substr(0, space);
    const std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    if (word == "link") {
        if (all_digits(arg)) {
            // Any run of digits: a target too large to exist is still a link.
            r.out.links.push_back({r.out.text.size(), arg.size(), {}, true});
            r.put(static_cast<char>(link_marker), line, column);
            for (char d : arg)
                r.put(d, line, column);
        } else if (is_label_name(arg)) {
            // Its digits are written once every label is known.
            r.out.links.push_back({r.out.text.size(), 0, std::string(arg), false});
            r.put(static_cast<char>(link_marker), line, column);
        } else {
            r.error(line, column,
                    "link target must be a line number or a label: {link 12} or {link intro}");
        }
        return;
    }
    if (word == "label") {
        if (!is_label_name(arg)) {
            r.error(line, column,
                    "label name must be a letter followed by letters, digits, '-', '_' or '.'");
            return;
        }
        const auto [it, added] =
            r.labels.try_emplace(std::string(arg), Label{r.line_ends, {line, column}});
        if (!added) {
            SourceDiagnostic d =
                diagnostic_at(line, column, "label '" + std::string(arg) + "' is defined twice");
            d.note_line = it->second.where.line;
            d.note_column = it->second.where.column;
            d.note = "the first definition of '" + std::string(arg) + "' is here";
            r.diagnostics.push_back(std::move(d));
        }
        return;
    }
    if (word == "byte") {
        const auto n = parse_number(arg);
        if (!n || *n > 255) {
            r.error(line, column, "byte value must be 0..255: {byte 7} or {byte 0x07}");
            return;
        }
        r.put(static_cast<char>(*n), line, column);
        return;
    }
    r.error(line, column, "unknown markup '{" + std::string(body) + "}'");
}

void read_text(Reader& r) {
    const std::string_view text = r.text;
    while (r.pos < text.size()) {
        const int line = r.line, column = r.column;
        const char ch = text[r.pos];
        if (ch == '\n' || (ch == '\r' && r.pos + 1 < text.size() && text[r.pos + 1] == '\n')) {
            r.pos += ch == '\r' ? 2 : 1;
            r.put(line_end, line, column);
            ++r.line;
            r.column = 1;
            continue;
        }
        if (ch == '{') {
            ++r.pos;
            ++r.column;
            if (r.pos < text.size() && text[r.pos] == '{') {
                ++r.pos;
                ++r.column;
                r.put('{', line, column);
            } else {
                read_markup(r, line, column);
            }
            continue;
        }
        if (ch == '\t') {
            ++r.pos;
            ++r.column;
            r.put(static_cast<char>(byte_tab), line, column);
            continue;
        }
        const char32_t u = decode_utf8(text, r.pos);
        ++r.column;
        const int b = cp437_byte_for(u);
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u));
        if (b < 0) {
            r.error(line, column, std::string("character ") + hex + " has no code page 437 byte");
        } else if (has_meaning(static_cast<std::uint8_t>(b))) {
            r.error(line, column,
                    std::string("character ") + hex + " would be read as control byte " +
                        std::to_string(b) + "; write {byte " + std::to_string(b) +
                        "} if that is meant");
        } else {
            r.put(static_cast<char>(b), line, column);
        }
    }
    r.out.end = {r.line, r.column};
}

// What the viewer will make of the first line, checked against the header's wish.
bool check_title(Reader& r, TitleRequest request, bool warn_unasked) {
    const std::string& t = r.out.text;
    const SourcePosition at = t.empty() ? r.out.end : r.out.origin[0];
    const bool letter = !t.empty() && is_title_letter(static_cast<std::uint8_t>(t[0]));
    const bool ends = t.find(line_end) != std::string::npos;
    if (request == TitleRequest::yes && !letter) {
        std::string found = t.empty() ? "the text is empty" : "not '" + std::string(1, t[0]) + "'";
        r.error(at.line, at.column,
                "the title line must start with '#' (no printing), 'p' (printing to a printer) "
                "or 'f' (to a printer or a file): " +
                    found);
        return false;
    }
    if (request == TitleRequest::no && letter && ends) {
        r.error(at.line, at.column,
                std::string("the first line starts with '") + t[0] +
                    "', so the viewer reads it as a title line; start it with another "
                    "character, or write 'title: yes'");
        return false;
    }
    // A title letter without a line end is body text, which 'title: no' asks for.
    if (letter && !ends && request != TitleRequest::no) {
        r.error(at.line, at.column, "the title line has no line end");
        return false;
    }
    if (request == TitleRequest::unspecified && letter && warn_unasked) {
        r.diagnostics.push_back(diagnostic_at(
            at.line, at.column,
            std::string("the first line starts with '") + t[0] + "' and becomes the title line (" +
                permission_words(title_permission(static_cast<std::uint8_t>(t[0]))) +
                "); write 'title: yes' in the header to say so",
            Severity::warning));
    }
    return letter && ends;
}

// Gives every {link name} the number of its label's line.
void resolve_labels(Reader& r, bool title) {
    CompiledText& out = r.out;
    const std::size_t last_line_start = out.text.empty() || out.text.back() == line_end
                                            ? r.line_ends
                                            : std::string::npos;  // a line follows every end
    for (const auto& [name, label] : r.labels) {
        if (title && label.document_line == 0) {
            r.error(label.where.line, label.where.column,
                    "label '" + name + "' is on the title line, which has no line number");
        } else if (label.document_line == last_line_start) {
            r.error(label.where.line, label.where.column,
                    "label '" + name + "' stands after the last line end, where no line begins");
        }
    }
    std::string text;
    std::vector<SourcePosition> origin;
    text.reserve(out.text.size() + 4 * out.links.size());
    origin.reserve(text.capacity());
    std::size_t from = 0;
    for (MarkupLink& link : out.links) {
        const std::size_t after_marker = link.marker + 1;
        text.append(out.text, from, after_marker - from);
        origin.insert(origin.end(), out.origin.begin() + static_cast<std::ptrdiff_t>(from),
                      out.origin.begin() + static_cast<std::ptrdiff_t>(after_marker));
        from = after_marker;
        link.marker = text.size() - 1;
        if (link.label.empty()) continue;
        const SourcePosition at = out.origin[after_marker - 1];
        const auto it = r.labels.find(link.label);
        if (it == r.labels.end()) {
            r.error(at.line, at.column, "link to unknown label '" + link.label + "'");
            continue;
        }
        const std::size_t k = it->second.document_line;
        if ((title && k == 0) || k == last_line_start) continue;  // reported on the label
        const std::string digits = std::to_string(title ? k : k + 1);
        text += digits;
        origin.insert(origin.end(), digits.size(), at);
        link.digits = digits.size();
        link.resolved = true;
    }
    text.append(out.text, from);
    origin.insert(origin.end(), out.origin.begin() + static_cast<std::ptrdiff_t>(from),
                  out.origin.end());
    out.text = std::move(text);
    out.origin = std::move(origin);
}

// Size, line ends and widths: what the image and the viewer's index can hold.
void check_capacity(Reader& r, bool title) {
    const std::string& t = r.out.text;
    auto where = [&](std::size_t i) {
        return i < r.out.origin.size() ? r.out.origin[i] : r.out.end;
    };
    if (t.size() > static_cast<std::size_t>(text_capacity)) {
        const SourcePosition p = where(text_capacity);
        r.error(p.line, p.column,
                "the text is " + std::to_string(t.size()) + " bytes; at most " +
                    std::to_string(text_capacity) + " fit (this is byte " +
                    std::to_string(text_capacity + 1) + ")");
    }
    const std::size_t body_start = title ? t.find(line_end) + 1 : 0;
    constexpr std::size_t max_line_ends = line_table_capacity - 2;
    std::size_t line_ends = 0, first_too_many = 0;
    for (std::size_t i = body_start; i < t.size(); ++i) {
        if (t[i] != line_end) continue;
        if (++line_ends == max_line_ends + 1) first_too_many = i;
    }
    if (line_ends > max_line_ends) {
        const SourcePosition p = where(first_too_many);
        r.error(p.line, p.column,
                "the body has " + std::to_string(line_ends) + " line ends; at most " +
                    std::to_string(max_line_ends) + " can be indexed, and the text is cut here");
    }
    // Columns on screen, counted as the screen counts them; the last line
    // ends with the text.
    const TextView text{reinterpret_cast<const std::uint8_t*>(t.data()),
                        static_cast<int>(t.size())};
    int width = 0;
    int crossing = 0;  // where the line first passes the limit
    for (int p = 1; p <= text.size + 1;) {
        const TextStep step = text_step(text, p);
        if (step.piece == Piece::line_end || p > text.size) {
            if (width > line_width_limit) {
                const SourcePosition at = where(static_cast<std::size_t>(crossing - 1));
                r.error(at.line, at.column,
                        "line is " + std::to_string(width) + " columns wide; at most " +
                            std::to_string(line_width_limit) + " fit (a TAB counts " +
                            std::to_string(tab_columns) + ")");
            }
            width = 0;
            crossing = 0;
        } else {
            width += columns_of(step);
            if (width > line_width_limit && crossing == 0) crossing = p;
        }
        p = step.next;
    }
}

struct BodyOptions {
    int first_line = 1;
    std::uint8_t status = 0, text_colour = 0, highlight = 0;
    TitleRequest title = TitleRequest::unspecified;
    bool warn_unasked_title = false;
};

bool compile_body(std::string_view text, const BodyOptions& options, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled) {
    CompiledText local;
    CompiledText& out = compiled ? *compiled : local;
    out = CompiledText{};
    const std::size_t errors_before = error_count(diagnostics);
    if (!check_utf8(text, {options.first_line, 1}, diagnostics)) {
        make_image({}, options.status, options.text_colour, options.highlight, image);
        return false;
    }
    Reader r{text, 0, options.first_line, 1, diagnostics, out, 0, {}};
    read_text(r);
    const bool title = check_title(r, options.title, options.warn_unasked_title);
    resolve_labels(r, title);
    check_capacity(r, title);
    make_image(out.text, options.status, options.text_colour, options.highlight, image);
    return error_count(diagnostics) == errors_before;
}

}  // namespace

const char* permission_words(PrintPermission permission) {
    return permission == PrintPermission::printer_or_file ? "printing to a printer or a file"
           : permission == PrintPermission::printer_only  ? "printing to a printer"
                                                          : "no printing";
}

bool is_label_name(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

SourceDiagnostic diagnostic_at(int line, int column, std::string message, Severity severity) {
    SourceDiagnostic d;
    d.line = line;
    d.column = column;
    d.message = std::move(message);
    d.severity = severity;
    return d;
}

bool has_errors(const std::vector<SourceDiagnostic>& diagnostics) {
    return error_count(diagnostics) > 0;
}

std::string format_diagnostics(std::string_view file,
                               const std::vector<SourceDiagnostic>& diagnostics) {
    // In source order, equal places kept in the order found. Not stable_sort:
    // its buffer comes from nothrow new, which the allocation test leaves alone.
    std::vector<std::size_t> order(diagnostics.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SourceDiagnostic &x = diagnostics[a], &y = diagnostics[b];
        if (x.line != y.line) return x.line < y.line;
        return x.column != y.column ? x.column < y.column : a < b;
    });
    static constexpr const char* words[] = {"error", "warning", "note"};
    std::string out;
    auto line = [&](int l, int c, Severity s, const std::string& message) {
        out.append(file);
        out += ':';
        out += std::to_string(l);
        out += ':';
        out += std::to_string(c);
        out += ": ";
        out += words[static_cast<int>(s)];
        out += ": ";
        out += message;
        out += '\n';
    };
    for (const std::size_t i : order) {
        const SourceDiagnostic& d = diagnostics[i];
        line(d.line, d.column, d.severity, d.message);
        if (d.note_line > 0) line(d.note_line, d.note_column, Severity::note, d.note);
    }
    return out;
}

void make_image(std::string_view text_bytes, std::uint8_t status, std::uint8_t text_colour,
                std::uint8_t highlight, DocumentImage& image) {
    const std::size_t n = text_bytes.size() < text_capacity ? text_bytes.size() : text_capacity;
    const std::size_t length = n + 1;
    image.length[0] = static_cast<std::uint8_t>(length & 0xFF);
    image.length[1] = static_cast<std::uint8_t>(length >> 8);
    std::memcpy(image.marker, marker_bytes, sizeof image.marker);
    std::memset(image.text_area, ' ', sizeof image.text_area);
    if (n > 0) std::memcpy(image.text_area, text_bytes.data(), n);
    image.status_colour = status;
    image.text_colour = text_colour;
    image.highlight_colour = highlight;
}

bool compile_text(std::string_view text, std::uint8_t status, std::uint8_t text_colour,
                  std::uint8_t highlight, DocumentImage& image,
                  std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled) {
    BodyOptions options;
    options.status = status;
    options.text_colour = text_colour;
    options.highlight = highlight;
    return compile_body(text, options, image, diagnostics, compiled);
}

bool compile_source(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled) {
    // Some editors begin a UTF-8 file with a byte order mark.
    if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
    std::optional<long> colours[3];
    static constexpr std::string_view names[3] = {"status", "text", "highlight"};
    TitleRequest title = TitleRequest::unspecified;
    std::size_t pos = 0;
    int line = 1;
    bool separator = false;
    const std::size_t errors_before = error_count(diagnostics);
    if (!check_utf8(source, {1, 1}, diagnostics)) return false;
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
            const int value_column =
                value.empty() ? 1 : static_cast<int>(value.data() - l.data()) + 1;
            bool known = false;
            for (int i = 0; i < 3; ++i) {
                if (name != names[i]) continue;
                known = true;
                colours[i] = parse_number(value);
                if (!colours[i] || *colours[i] > 255) {
                    colours[i].reset();
                    diagnostics.push_back(diagnostic_at(
                        line, value_column,
                        "colour '" + std::string(name) + "' must be 0..255, decimal or 0x.."));
                }
            }
            if (name == "title") {
                known = true;
                if (value == "yes") {
                    title = TitleRequest::yes;
                } else if (value == "no") {
                    title = TitleRequest::no;
                } else {
                    diagnostics.push_back(
                        diagnostic_at(line, value_column, "'title' must be 'yes' or 'no'"));
                }
            }
            if (!known)
                diagnostics.push_back(
                    diagnostic_at(line, 1, "unknown header line '" + std::string(l) + "'"));
        }
        ++line;
    }
    if (!separator) {
        diagnostics.push_back(diagnostic_at(line, 1, "no '---' line ends the header"));
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!colours[i] && error_count(diagnostics) == errors_before) {
            diagnostics.push_back(
                diagnostic_at(1, 1, "the header needs a '" + std::string(names[i]) + ":' colour"));
        }
    }
    BodyOptions options;
    options.first_line = line + 1;
    options.status = static_cast<std::uint8_t>(colours[0].value_or(0));
    options.text_colour = static_cast<std::uint8_t>(colours[1].value_or(0));
    options.highlight = static_cast<std::uint8_t>(colours[2].value_or(0));
    options.title = title;
    options.warn_unasked_title = true;
    const bool body_ok = compile_body(source.substr(pos < source.size() ? pos : source.size()),
                                      options, image, diagnostics, compiled);
    return body_ok && error_count(diagnostics) == errors_before;
}

}  // namespace pellix
