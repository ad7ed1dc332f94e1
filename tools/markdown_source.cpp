// Markdown to document text: cmark-gfm gives the tree, this file lays each
// block out in lines of cells (a byte and where in the source it came from)
// and hands the lines to the builder.
#include "tools/markdown_source.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "document/document.h"
#include "tools/label_names.h"
#include "tools/source_builder.h"
#include "tools/source_reader.h"
#include "tools/source_review.h"

namespace pellix {

namespace {

// The glyphs the layout draws, as code page 437 bytes.
constexpr std::uint8_t rule_double = 0xCD, rule_single = 0xC4, bar = 0xB3;
constexpr std::uint8_t corner_tl = 0xDA, corner_tr = 0xBF, corner_bl = 0xC0, corner_br = 0xD9;
constexpr std::uint8_t tee_top = 0xC2, tee_bottom = 0xC1, tee_left = 0xC3, tee_right = 0xB4;
constexpr std::uint8_t cross = 0xC5, continued = 0xAF;  // '»' ends a wrapped code line
constexpr std::uint8_t style_u_on = 3, style_u_off = 4, style_b_on = 6, style_b_off = 5;
constexpr std::uint8_t style_i_on = 16, style_i_off = 17;

// A document that may be printed gets no control bytes for its marks: a
// printer would take '•' (7) and '→' (26) as commands.
struct Marks {
    std::uint8_t bullet;
    std::string_view arrow;
};
constexpr Marks screen_marks{7, "\x1A"};
constexpr Marks printed_marks{0xF9, "->"};

// Indentation stops growing here, so that deep nesting keeps room for text.
constexpr int indent_limit = 40;

struct DocumentFree {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct ParserFree {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};

enum class CellKind : std::uint8_t { glyph, space, style, link, hard_break };

// One step of laid-out text: a glyph or a space takes a column; a style code
// or a link marker none.
struct Cell {
    CellKind kind = CellKind::glyph;
    std::uint8_t byte = ' ';
    SourcePosition at;
    int label = -1;  // a link's label, an index into Converter::labels
};
using Cells = std::vector<Cell>;

int width_of(const Cells& cells) {
    int w = 0;
    for (const Cell& c : cells)
        w += c.kind == CellKind::glyph || c.kind == CellKind::space ? 1 : 0;
    return w;
}

struct OutLine {
    Cells cells;
    int label = -1;    // a heading's label, naming this line
    int section = -1;  // a heading that opens a section here, an index into headings
    SourcePosition at;
};

struct Heading {
    cmark_node* node = nullptr;
    int level = 0;
    std::string text;  // plain UTF-8
    int label = -1;
    SourcePosition at;
};

// The prefixes of a block's lines: its first line's, and every other one's.
struct Frame {
    Cells first, rest;
};

struct Converter {
    Builder& b;
    std::vector<std::string_view> source_lines = {};
    int line_offset = 0;  // source lines before the part cmark read
    Marks marks = screen_marks;
    std::vector<std::string> labels = {};
    std::map<std::string, int, std::less<>> anchors = {};  // anchor -> label
    std::vector<Heading> headings = {};
    std::vector<OutLine> out = {};
    std::vector<std::pair<std::string, SourcePosition>> addresses = {};  // outside links, pending
    bool gap_wanted = false;
    Cells gap_prefix = {};
    SourcePosition last{1, 1};
    cmark_node* menu_list = nullptr;  // a list of in-file links at the top, made the menu
    cmark_node* toc_after = nullptr;  // the contents menu follows this block (or leads)
    bool toc = false;

    // Where byte column `column` (1-based) of source line `line` is, in characters.
    SourcePosition position(int line, int column) {
        if (line <= 0) return last;
        line += line_offset;
        if (line > static_cast<int>(source_lines.size())) return last;
        const std::string_view l = source_lines[static_cast<std::size_t>(line - 1)];
        int chars = 1;
        for (std::size_t k = 0; k + 1 < static_cast<std::size_t>(column) && k < l.size(); ++k) {
            if ((static_cast<unsigned char>(l[k]) & 0xC0) != 0x80) ++chars;
        }
        last = {line, chars};
        return last;
    }
    SourcePosition at(cmark_node* n) {
        return position(cmark_node_get_start_line(n), cmark_node_get_start_column(n));
    }
};

std::string_view type_of(cmark_node* n) {
    const char* t = cmark_node_get_type_string(n);
    return t ? t : "";
}

std::string_view literal_of(cmark_node* n) {
    const char* t = cmark_node_get_literal(n);
    return t ? t : "";
}

// The text a reader sees in a node: its text and code, images' too.
void plain_text(cmark_node* n, std::string& out) {
    const cmark_node_type t = cmark_node_get_type(n);
    if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE) out += literal_of(n);
    if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) out += ' ';
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
        plain_text(c, out);
}

// UTF-8 text as cells from `start` on, a character a column; blanks become
// spaces a line may break at. Characters without a byte are reported.
void text_cells(Builder& b, std::string_view text, SourcePosition start, Cells& out) {
    SourcePosition at = start;
    std::string bytes;
    for (std::size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            out.push_back({CellKind::space, ' ', at, -1});
            ++i;
        } else {
            const char32_t u = decode_utf8(text, i);
            if (character_bytes(b, u, at, CharacterRules::markdown, bytes)) {
                for (const char byte : bytes)
                    out.push_back({CellKind::glyph, static_cast<std::uint8_t>(byte), at, -1});
            }
        }
        ++at.column;
    }
}

void glyphs(std::string_view bytes, SourcePosition at, Cells& out) {
    for (const char b : bytes)
        out.push_back({CellKind::glyph, static_cast<std::uint8_t>(b), at, -1});
}

void style(std::uint8_t byte, SourcePosition at, Cells& out) {
    out.push_back({CellKind::style, byte, at, -1});
}

// "%C3%BC" back to its bytes: cmark gives link destinations encoded.
std::string percent_decoded(std::string_view s) {
    std::string out;
    auto hex = [](char h) {
        return h >= '0' && h <= '9'   ? h - '0'
               : h >= 'a' && h <= 'f' ? h - 'a' + 10
               : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                      : -1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

void inline_cells(Converter& c, cmark_node* parent, Cells& out);

void inline_cell(Converter& c, cmark_node* n, Cells& out) {
    const SourcePosition at = c.at(n);
    switch (cmark_node_get_type(n)) {
        case CMARK_NODE_TEXT: text_cells(c.b, literal_of(n), at, out); return;
        case CMARK_NODE_SOFTBREAK: out.push_back({CellKind::space, ' ', at, -1}); return;
        case CMARK_NODE_LINEBREAK: out.push_back({CellKind::hard_break, ' ', at, -1}); return;
        case CMARK_NODE_CODE:
            style(style_u_on, at, out);
            // The backtick is where the span starts; its text one further.
            text_cells(c.b, literal_of(n), {at.line, at.column + 1}, out);
            style(style_u_off, at, out);
            return;
        case CMARK_NODE_EMPH:
            style(style_i_on, at, out);
            inline_cells(c, n, out);
            style(style_i_off, at, out);
            return;
        case CMARK_NODE_STRONG:
            style(style_b_on, at, out);
            inline_cells(c, n, out);
            style(style_b_off, at, out);
            return;
        case CMARK_NODE_HTML_INLINE:
            c.b.warning(at, "raw HTML is dropped (line " + std::to_string(at.line) + ")");
            return;
        case CMARK_NODE_IMAGE: {
            glyphs("[image: ", at, out);
            inline_cells(c, n, out);
            glyphs("]", at, out);
            return;
        }
        case CMARK_NODE_LINK: {
            const char* u = cmark_node_get_url(n);
            const std::string_view url = u ? u : "";
            if (url.starts_with('#')) {
                const std::string anchor = percent_decoded(url.substr(1));
                const auto it = c.anchors.find(anchor);
                if (it == c.anchors.end()) {
                    c.b.error(at, "link to '#" + anchor + "', but no heading has that anchor");
                    inline_cells(c, n, out);
                    return;
                }
                out.push_back({CellKind::link, 0, at, it->second});
                style(style_u_on, at, out);
                inline_cells(c, n, out);
                style(style_u_off, at, out);
                return;
            }
            inline_cells(c, n, out);
            if (url.empty()) return;
            for (const auto& pending : c.addresses) {
                if (pending.first == url) return;
            }
            c.addresses.emplace_back(std::string(url), at);
            return;
        }
        default: inline_cells(c, n, out); return;
    }
}

void inline_cells(Converter& c, cmark_node* parent, Cells& out) {
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n))
        inline_cell(c, n, out);
}

// --- lines ---------------------------------------------------------------

void trim_end(Cells& cells) {
    while (!cells.empty() && cells.back().kind == CellKind::space)
        cells.pop_back();
}

// A line after the frame's first prefix, which the lines after it do not repeat.
void emit(Converter& c, Frame& frame, Cells cells, int label = -1, int section = -1) {
    if (c.gap_wanted && !c.out.empty()) {
        OutLine gap{c.gap_prefix, -1, -1, {}};
        trim_end(gap.cells);
        c.out.push_back(std::move(gap));
    }
    c.gap_wanted = false;
    Cells line = frame.first;
    line.insert(line.end(), cells.begin(), cells.end());
    trim_end(line);
    c.out.push_back({std::move(line), label, section, cells.empty() ? c.last : cells[0].at});
    frame.first = frame.rest;
}

// The lines of running text within `width` columns after the prefix;
// words are broken only when one is wider than a line.
std::vector<Cells> wrap(Converter& c, const Cells& cells, int width) {
    std::vector<Cells> lines(1);
    int column = 0;
    bool words = false;
    for (std::size_t i = 0; i < cells.size();) {
        if (cells[i].kind == CellKind::hard_break) {
            lines.emplace_back();
            column = 0;
            words = false;
            ++i;
            continue;
        }
        if (cells[i].kind == CellKind::space) {
            ++i;
            continue;
        }
        std::size_t j = i;
        int w = 0;
        while (j < cells.size() && cells[j].kind != CellKind::space &&
               cells[j].kind != CellKind::hard_break) {
            w += cells[j].kind == CellKind::glyph ? 1 : 0;
            ++j;
        }
        const Cell* space = i > 0 && cells[i - 1].kind == CellKind::space ? &cells[i - 1] : nullptr;
        if (words && column + 1 + w > width) {
            lines.emplace_back();
            column = 0;
            words = false;
        }
        if (words) {
            lines.back().push_back(space ? *space : Cell{CellKind::space, ' ', cells[i].at, -1});
            ++column;
        }
        if (w > width - column) {
            c.b.warning(cells[i].at, "a word of " + std::to_string(w) +
                                         " columns is wider than the line (" +
                                         std::to_string(width) + " columns here); it is broken");
        }
        for (std::size_t k = i; k < j; ++k) {
            if (cells[k].kind == CellKind::glyph && column == width) {
                lines.emplace_back();
                column = 0;
            }
            lines.back().push_back(cells[k]);
            column += cells[k].kind == CellKind::glyph ? 1 : 0;
        }
        words = true;
        i = j;
    }
    if (lines.back().empty() && lines.size() > 1) lines.pop_back();
    return lines;
}

int room(const Frame& frame) {
    return std::max(1, markdown_width - std::max(width_of(frame.first), width_of(frame.rest)));
}

// prefix and then mark, unless that would pass the indentation limit.
Cells nested(const Cells& prefix, const Cells& mark) {
    Cells out = prefix;
    if (width_of(prefix) + width_of(mark) <= indent_limit)
        out.insert(out.end(), mark.begin(), mark.end());
    return out;
}

Cells blanks(int n, SourcePosition at) {
    return Cells(static_cast<std::size_t>(std::max(0, n)), Cell{CellKind::glyph, ' ', at, -1});
}

Cells rule(std::uint8_t glyph, int n, SourcePosition at) {
    return Cells(static_cast<std::size_t>(std::max(0, n)), Cell{CellKind::glyph, glyph, at, -1});
}

// The outside links of the block just laid out, each once, after it.
void emit_addresses(Converter& c, Frame& frame) {
    for (const auto& [url, at] : c.addresses) {
        Cells line = blanks(2, at);
        glyphs(c.marks.arrow, at, line);
        line.push_back({CellKind::space, ' ', at, -1});
        Cells address;
        text_cells(c.b, url, at, address);
        // An address is one word, however it is spelt.
        for (Cell& a : address)
            a.kind = a.kind == CellKind::space ? CellKind::glyph : a.kind;
        line.insert(line.end(), address.begin(), address.end());
        for (Cells& l : wrap(c, line, room(frame)))
            emit(c, frame, std::move(l));
    }
    c.addresses.clear();
}

void blocks(Converter& c, cmark_node* parent, Frame& frame, bool tight);
void block(Converter& c, cmark_node* n, Frame& frame, bool tight);

void emit_menu_entry(Converter& c, Frame& frame, int number, int label, const Cells& text,
                     SourcePosition at) {
    Cells line = blanks(2, at);
    if (number <= 9)
        glyphs(std::string(1, static_cast<char>('0' + number)), at, line);
    else
        glyphs(" ", at, line);
    line.push_back({CellKind::link, 0, at, label});
    line.push_back({CellKind::space, ' ', at, -1});
    line.insert(line.end(), text.begin(), text.end());
    Frame entry{frame.first, frame.rest};
    const std::vector<Cells> lines = wrap(c, line, room(frame));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Cells l = lines[i];
        if (i > 0) l.insert(l.begin(), 4, Cell{CellKind::glyph, ' ', at, -1});
        emit(c, entry, std::move(l));
    }
    frame.first = frame.rest;
}

// A builder for text converted a second time: its characters were reported
// where they stand.
struct Quiet {
    std::vector<SourceDiagnostic> diagnostics;
    CompiledText out;
    Builder b{diagnostics, out, 0, {}, {}};
};

// The contents menu: the level-2 headings, numbered; the first nine.
void emit_contents(Converter& c, Frame& frame) {
    Quiet quiet;
    int number = 0;
    c.gap_wanted = true;
    c.gap_prefix = frame.rest;
    for (const Heading& h : c.headings) {
        if (h.level != 2 || number == 9) continue;
        Cells text;
        text_cells(quiet.b, h.text, h.at, text);
        emit_menu_entry(c, frame, ++number, h.label, text, h.at);
    }
    c.gap_wanted = true;
    c.gap_prefix = frame.rest;
}

// A list whose every item is one link to a heading: shown as the menu.
void emit_link_menu(Converter& c, cmark_node* list, Frame& frame) {
    int number = 0;
    for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item)) {
        cmark_node* link = cmark_node_first_child(cmark_node_first_child(item));
        Cells text;
        inline_cells(c, link, text);
        const SourcePosition at = c.at(link);
        const std::string anchor =
            percent_decoded(std::string_view(cmark_node_get_url(link)).substr(1));
        const auto it = c.anchors.find(anchor);
        if (it == c.anchors.end()) {
            c.b.error(at, "link to '#" + anchor + "', but no heading has that anchor");
            continue;
        }
        emit_menu_entry(c, frame, ++number, it->second, text, at);
    }
}

void heading(Converter& c, cmark_node* n, Frame& frame) {
    const int level = cmark_node_get_heading_level(n);
    const SourcePosition at = c.at(n);
    int index = -1;
    for (std::size_t i = 0; i < c.headings.size(); ++i) {
        if (c.headings[i].node == n) index = static_cast<int>(i);
    }
    Cells cells;
    style(style_u_on, at, cells);
    inline_cells(c, n, cells);
    style(style_u_off, at, cells);
    const int width = room(frame);
    std::vector<Cells> lines = wrap(c, cells, width);
    int widest = 0;
    for (const Cells& l : lines)
        widest = std::max(widest, width_of(l));
    const int label = index >= 0 ? c.headings[static_cast<std::size_t>(index)].label : -1;
    const int section = level <= 2 ? index : -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Cells l = std::move(lines[i]);
        if (level == 1) {
            const Cells pad = blanks((width - width_of(l)) / 2, at);
            l.insert(l.begin(), pad.begin(), pad.end());
        }
        emit(c, frame, std::move(l), i == 0 ? label : -1, i == 0 ? section : -1);
    }
    if (level == 1) {
        Cells line = blanks((width - widest) / 2, at);
        const Cells r = rule(rule_double, widest, at);
        line.insert(line.end(), r.begin(), r.end());
        emit(c, frame, std::move(line));
    } else if (level == 2) {
        emit(c, frame, rule(rule_single, widest, at));
    }
    emit_addresses(c, frame);
}

void code_block(Converter& c, cmark_node* n, Frame& frame) {
    const SourcePosition start = c.at(n);
    int fence_length = 0, fence_offset = 0;
    char fence = 0;
    const bool fenced = cmark_node_get_fenced(n, &fence_length, &fence_offset, &fence) != 0;
    const std::string_view text = literal_of(n);
    // Indented by four, or less where that lets the widest line fit.
    int widest = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        int w = 0;
        for (std::size_t i = pos; i < end; ++i) {
            if (text[i] == '\t')
                w += tab_columns - w % tab_columns;
            else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                ++w;
        }
        widest = std::max(widest, w);
        pos = end + 1;
    }
    const int indent = std::clamp(room(frame) - widest, 0, 4);
    Frame inner{nested(frame.first, blanks(indent, start)),
                nested(frame.rest, blanks(indent, start))};
    const int width = room(inner);
    int line = start.line + (fenced ? 1 : 0);
    bool warned = false;
    for (std::size_t pos = 0; pos < text.size(); ++line) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        Cells cells;
        SourcePosition at{line, start.column};
        std::string bytes;
        for (std::size_t i = 0; i < l.size();) {
            if (l[i] == '\t') {
                const int w = tab_columns - width_of(cells) % tab_columns;
                const Cells b = blanks(w, at);
                cells.insert(cells.end(), b.begin(), b.end());
                ++i;
            } else {
                const char32_t u = decode_utf8(l, i);
                if (character_bytes(c.b, u, at, CharacterRules::markdown, bytes))
                    glyphs(bytes, at, cells);
            }
            ++at.column;
        }
        if (width_of(cells) > width && !warned) {
            warned = true;
            c.b.warning(cells[static_cast<std::size_t>(width - 1)].at,
                        "a line of code is " + std::to_string(width_of(cells)) + " columns wide; " +
                            std::to_string(width) +
                            " fit here, so it is wrapped after a '\xC2\xBB'");
        }
        while (width_of(cells) > width) {
            Cells head(cells.begin(), cells.begin() + (width - 1));
            head.push_back({CellKind::glyph, continued, head.back().at, -1});
            cells.erase(cells.begin(), cells.begin() + (width - 1));
            emit(c, inner, std::move(head));
        }
        emit(c, inner, std::move(cells));
    }
    frame.first = frame.rest;
}

// A table's cell as one run of text: its spaces are glyphs, not breaks.
Cells table_cell_text(Converter& c, cmark_node* cell) {
    Cells cells;
    inline_cells(c, cell, cells);
    Cells out;
    for (Cell& x : cells) {
        if (x.kind == CellKind::hard_break) x.kind = CellKind::space;
        if (x.kind == CellKind::space) x.kind = CellKind::glyph;
        out.push_back(x);
    }
    return out;
}

void table(Converter& c, cmark_node* n, Frame& frame) {
    const SourcePosition at = c.at(n);
    const std::size_t columns = cmark_gfm_extensions_get_table_columns(n);
    const std::uint8_t* align = cmark_gfm_extensions_get_table_alignments(n);
    std::vector<std::vector<Cells>> rows;
    std::vector<SourcePosition> row_at;
    bool header = false;
    for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
        if (rows.empty()) header = type_of(row) == "table_header";
        rows.emplace_back(columns);
        row_at.push_back(c.at(row));
        std::size_t k = 0;
        for (cmark_node* cell = cmark_node_first_child(row); cell && k < columns;
             cell = cmark_node_next(cell))
            rows.back()[k++] = table_cell_text(c, cell);
    }
    std::vector<int> widths(columns, 0);
    int total = 1;
    for (std::size_t k = 0; k < columns; ++k) {
        for (const auto& row : rows)
            widths[k] = std::max(widths[k], width_of(row[k]));
        total += widths[k] + 3;
    }
    const int width = room(frame);
    if (total <= width) {
        auto border = [&](std::uint8_t left, std::uint8_t middle, std::uint8_t right) {
            Cells line{{CellKind::glyph, left, at, -1}};
            for (std::size_t k = 0; k < columns; ++k) {
                const Cells r = rule(rule_single, widths[k] + 2, at);
                line.insert(line.end(), r.begin(), r.end());
                line.push_back({CellKind::glyph, k + 1 < columns ? middle : right, at, -1});
            }
            emit(c, frame, std::move(line));
        };
        border(corner_tl, tee_top, corner_tr);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            Cells line{{CellKind::glyph, bar, row_at[r], -1}};
            for (std::size_t k = 0; k < columns; ++k) {
                const int spare = widths[k] - width_of(rows[r][k]);
                const std::uint8_t a = align ? align[k] : 0;
                const int before = a == 'r' ? spare : a == 'c' ? spare / 2 : 0;
                const Cells lead = blanks(1 + before, row_at[r]);
                const Cells trail = blanks(1 + spare - before, row_at[r]);
                line.insert(line.end(), lead.begin(), lead.end());
                if (r == 0 && header) style(style_u_on, row_at[r], line);
                line.insert(line.end(), rows[r][k].begin(), rows[r][k].end());
                if (r == 0 && header) style(style_u_off, row_at[r], line);
                line.insert(line.end(), trail.begin(), trail.end());
                line.push_back({CellKind::glyph, bar, row_at[r], -1});
            }
            emit(c, frame, std::move(line));
            if (r == 0 && header && rows.size() > 1) border(tee_left, cross, tee_right);
        }
        border(corner_bl, tee_bottom, corner_br);
        emit_addresses(c, frame);
        return;
    }
    c.b.warning(at, "the table is " + std::to_string(total) + " columns wide; " +
                        std::to_string(width) +
                        " fit here, so each row is shown as 'header: value' lines");
    for (std::size_t r = header ? 1 : 0; r < rows.size(); ++r) {
        if (r > (header ? 1u : 0u)) {
            c.gap_wanted = true;
            c.gap_prefix = frame.rest;
        }
        for (std::size_t k = 0; k < columns; ++k) {
            Cells line;
            if (header) {
                style(style_u_on, row_at[r], line);
                for (Cell x : rows[0][k]) {
                    if (x.kind == CellKind::glyph && x.byte == ' ') x.kind = CellKind::space;
                    line.push_back(x);
                }
                style(style_u_off, row_at[r], line);
                glyphs(":", row_at[r], line);
                line.push_back({CellKind::space, ' ', row_at[r], -1});
            }
            for (Cell x : rows[r][k]) {
                if (x.kind == CellKind::glyph && x.byte == ' ') x.kind = CellKind::space;
                line.push_back(x);
            }
            for (Cells& l : wrap(c, line, width))
                emit(c, frame, std::move(l));
        }
    }
    emit_addresses(c, frame);
}

// The mark before a list item's first line: a bullet, its number, a box.
Cells item_mark(Converter& c, cmark_node* list, cmark_node* item, int number) {
    const SourcePosition at = c.at(item);
    Cells mark;
    if (type_of(item) == "tasklist") {
        glyphs(cmark_gfm_extensions_get_tasklist_item_checked(item) ? "[x] " : "[ ] ", at, mark);
    } else if (cmark_node_get_list_type(list) == CMARK_ORDERED_LIST) {
        const char delimiter = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ')' : '.';
        glyphs(std::to_string(number) + delimiter + " ", at, mark);
    } else {
        mark.push_back({CellKind::glyph, c.marks.bullet, at, -1});
        glyphs(" ", at, mark);
    }
    return mark;
}

void list(Converter& c, cmark_node* n, Frame& frame) {
    const bool tight = cmark_node_get_list_tight(n) != 0;
    int number = cmark_node_get_list_start(n);
    bool first = true;
    for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item)) {
        if (!first && !tight) {
            c.gap_wanted = true;
            c.gap_prefix = frame.rest;
        }
        first = false;
        const Cells mark = item_mark(c, n, item, number++);
        Frame inner{nested(frame.first, mark), nested(frame.rest, blanks(width_of(mark), {}))};
        const std::size_t before = c.out.size();
        blocks(c, item, inner, tight);
        // An empty item still shows its mark.
        if (c.out.size() == before) emit(c, inner, {});
        frame.first = frame.rest;
    }
}

void block(Converter& c, cmark_node* n, Frame& frame, bool tight) {
    const SourcePosition at = c.at(n);
    if (n == c.menu_list) {
        emit_link_menu(c, n, frame);
        return;
    }
    const std::string_view type = type_of(n);
    if (type == "table") {
        table(c, n, frame);
        return;
    }
    switch (cmark_node_get_type(n)) {
        case CMARK_NODE_PARAGRAPH: {
            Cells cells;
            inline_cells(c, n, cells);
            bool words = false;
            for (const Cell& x : cells)
                words = words || x.kind == CellKind::glyph || x.kind == CellKind::link;
            if (words) {
                for (Cells& l : wrap(c, cells, room(frame)))
                    emit(c, frame, std::move(l));
            }
            emit_addresses(c, frame);
            return;
        }
        case CMARK_NODE_HEADING: heading(c, n, frame); return;
        case CMARK_NODE_THEMATIC_BREAK: emit(c, frame, rule(rule_single, room(frame), at)); return;
        case CMARK_NODE_CODE_BLOCK: code_block(c, n, frame); return;
        case CMARK_NODE_HTML_BLOCK: {
            const int end = cmark_node_get_end_line(n) + c.line_offset;
            c.b.warning(at, "raw HTML is dropped (" +
                                (end > at.line ? "lines " + std::to_string(at.line) + " to " +
                                                     std::to_string(end)
                                               : "line " + std::to_string(at.line)) +
                                ")");
            return;
        }
        case CMARK_NODE_LIST: list(c, n, frame); return;
        case CMARK_NODE_BLOCK_QUOTE: {
            const Cells mark{{CellKind::glyph, bar, at, -1}, {CellKind::space, ' ', at, -1}};
            Frame inner{nested(frame.first, mark), nested(frame.rest, mark)};
            blocks(c, n, inner, false);
            frame.first = frame.rest;
            return;
        }
        default: blocks(c, n, frame, tight); return;
    }
}

void blocks(Converter& c, cmark_node* parent, Frame& frame, bool tight) {
    bool first = true;
    const bool document = cmark_node_get_type(parent) == CMARK_NODE_DOCUMENT;
    if (document && c.toc && !c.toc_after) emit_contents(c, frame);
    for (cmark_node* n = cmark_node_first_child(parent); n; n = cmark_node_next(n)) {
        if (!first && !tight) {
            c.gap_wanted = true;
            c.gap_prefix = frame.rest;
        }
        first = false;
        block(c, n, frame, tight);
        if (document && c.toc && n == c.toc_after) emit_contents(c, frame);
    }
}

// --- the whole document --------------------------------------------------

bool is_anchor_link(cmark_node* n) {
    if (!n || cmark_node_get_type(n) != CMARK_NODE_LINK) return false;
    const char* url = cmark_node_get_url(n);
    return url && url[0] == '#';
}

// A list whose items each hold one paragraph of one link to an anchor.
bool is_link_list(cmark_node* list) {
    if (cmark_node_get_type(list) != CMARK_NODE_LIST) return false;
    for (cmark_node* item = cmark_node_first_child(list); item; item = cmark_node_next(item)) {
        cmark_node* para = cmark_node_first_child(item);
        if (!para || cmark_node_next(para) || cmark_node_get_type(para) != CMARK_NODE_PARAGRAPH)
            return false;
        cmark_node* link = cmark_node_first_child(para);
        if (!is_anchor_link(link) || cmark_node_next(link)) return false;
    }
    return true;
}

// Headings with their anchors and labels; the menu a list at the top gives,
// and where a contents menu goes.
void survey(Converter& c, cmark_node* document, const MarkdownOptions& options) {
    std::set<std::string> taken;
    std::map<std::string, int> seen;  // anchor -> repeats so far
    cmark_iter* it = cmark_iter_new(document);
    for (cmark_event_type e; (e = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* n = cmark_iter_get_node(it);
        if (e != CMARK_EVENT_ENTER || cmark_node_get_type(n) != CMARK_NODE_HEADING) continue;
        Heading h{n, cmark_node_get_heading_level(n), {}, -1, c.at(n)};
        plain_text(n, h.text);
        std::string anchor = heading_anchor(h.text);
        const int repeat = seen[anchor]++;
        if (repeat > 0) anchor += "-" + std::to_string(repeat);
        // The label's name from the words as the screen will show them.
        std::string bytes;
        for (std::size_t i = 0; i < h.text.size();) {
            const int b = cp437_byte_for(decode_utf8(h.text, i));
            bytes.push_back(
                b > 32 && !has_meaning(static_cast<std::uint8_t>(b)) ? static_cast<char>(b) : ' ');
        }
        const TextView view{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size())};
        h.label = static_cast<int>(c.labels.size());
        c.labels.push_back(label_from_words(view, 1, view.size + 1, "section", taken));
        c.anchors.emplace(anchor, h.label);
        c.headings.push_back(std::move(h));
    }
    cmark_iter_free(it);

    cmark_node* title = nullptr;
    for (cmark_node* n = cmark_node_first_child(document); n; n = cmark_node_next(n)) {
        if (cmark_node_get_type(n) == CMARK_NODE_HEADING) {
            if (cmark_node_get_heading_level(n) != 1) break;
            if (!title) title = n;
            continue;
        }
        if (is_link_list(n)) {
            c.menu_list = n;
            break;
        }
    }
    c.toc = !c.menu_list && (options.contents || c.headings.size() > 3);
    c.toc_after = title;
}

// The front matter: "name: value" lines between '---' lines at the top.
struct FrontMatter {
    BuildOptions build;
    std::string title;
    SourcePosition title_at;
    char letter = '#';
    std::size_t body_begin = 0;
    int lines = 0;
};

void read_front_matter(std::string_view source, FrontMatter& f,
                       std::vector<SourceDiagnostic>& diagnostics) {
    auto next_line = [&](std::size_t& pos) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view l = source.substr(pos, end - pos);
        if (l.ends_with('\r')) l.remove_suffix(1);
        pos = end + 1;
        return l;
    };
    std::size_t pos = 0;
    if (next_line(pos) != "---") return;
    // Without a closing line the '---' is a rule of the text, not front matter.
    bool closed = false;
    for (std::size_t p = pos; p < source.size() && !closed;) {
        const std::string_view l = next_line(p);
        closed = l == "---" || l == "...";
    }
    if (!closed) return;
    static constexpr std::string_view colour_names[3] = {"status", "text", "highlight"};
    std::uint8_t* colours[3] = {&f.build.status, &f.build.text_colour, &f.build.highlight};
    int line = 1;
    while (pos < source.size()) {
        const std::string_view l = next_line(pos);
        ++line;
        if (l == "---" || l == "...") {
            f.body_begin = std::min(pos, source.size());
            f.lines = line;
            return;
        }
        if (l.empty() || l[0] == '#') continue;
        const std::size_t colon = l.find(':');
        const std::string_view name = l.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? "" : l.substr(colon + 1);
        while (value.starts_with(' ') || value.starts_with('\t'))
            value.remove_prefix(1);
        while (value.ends_with(' ') || value.ends_with('\t'))
            value.remove_suffix(1);
        // YAML may quote a string.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        const int column = value.empty() ? 1 : static_cast<int>(value.data() - l.data()) + 1;
        bool known = false;
        for (int i = 0; i < 3; ++i) {
            if (name != colour_names[i]) continue;
            known = true;
            if (const auto v = read_colour(value, name, line, column, diagnostics))
                *colours[i] = static_cast<std::uint8_t>(*v);
        }
        if (name == "title") {
            known = true;
            f.title = value;
            f.title_at = {line, column};
        } else if (name == "print") {
            known = true;
            if (value == "printer")
                f.letter = 'p';
            else if (value == "file")
                f.letter = 'f';
            else if (value == "no")
                f.letter = '#';
            else
                add_diagnostic(
                    diagnostics,
                    diagnostic_at(line, column, "'print' must be 'printer', 'file' or 'no'"));
        }
        if (!known)
            add_diagnostic(diagnostics,
                           diagnostic_at(line, 1, "unknown header line '" + std::string(l) + "'",
                                         Severity::warning));
    }
}

// The title line: the letter, then as much of the title as the row shows.
void put_title(Converter& c, const FrontMatter& f) {
    std::string text = f.title;
    SourcePosition at = f.title_at;
    if (text.empty()) {
        for (const Heading& h : c.headings) {
            if (h.level != 1) continue;
            text = h.text;
            at = h.at;
            break;
        }
    }
    Quiet quiet;
    Builder& reporter = f.title.empty() ? quiet.b : c.b;
    c.b.put(f.letter, at.line > 0 ? at : SourcePosition{1, 1});
    int width = 1;
    std::string bytes;
    for (std::size_t i = 0; i < text.size() && width < markdown_width;) {
        const char32_t u = decode_utf8(text, i);
        const bool blank = u == '\t' || u == '\n';
        if (blank) bytes = " ";
        if (!blank && !character_bytes(reporter, u, at, CharacterRules::markdown, bytes)) continue;
        for (const char b : bytes) {
            if (width == markdown_width) break;
            c.b.put(b, at);
            ++width;
        }
        if (f.title_at.line > 0) ++at.column;
    }
    c.b.put(static_cast<char>(byte_cr), at.line > 0 ? at : SourcePosition{1, 1});
}

void put_lines(Converter& c) {
    for (const OutLine& line : c.out) {
        const SourcePosition at = line.cells.empty() ? line.at : line.cells[0].at;
        if (line.label >= 0)
            define_label(c.b, c.labels[static_cast<std::size_t>(line.label)], line.at);
        if (line.section >= 0) {
            const Heading& h = c.headings[static_cast<std::size_t>(line.section)];
            c.b.sections.push_back({h.text, c.b.out.text.size(), h.at});
        }
        for (const Cell& x : line.cells) {
            if (x.kind == CellKind::link)
                put_label_link(c.b, c.labels[static_cast<std::size_t>(x.label)], x.at);
            else
                c.b.put(static_cast<char>(x.byte), x.at);
        }
        c.b.put(static_cast<char>(byte_cr), line.cells.empty() ? at : line.cells.back().at);
    }
}

// Links that the viewer makes Alt picks (the first nine of body lines 1 to
// 99) are marked as meant: Markdown has no way to say so, and the contents
// menu's entries are numbered after their picks anyway.
void mark_picks(CompiledText& out) {
    std::size_t line = 0;  // 0: the title line
    int picks = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.text.size() && picks < 9; ++i) {
        if (out.text[i] == static_cast<char>(byte_cr)) {
            if (++line >= menu_pick_line_limit) break;
            continue;
        }
        if (out.text[i] != static_cast<char>(link_marker) || line == 0) continue;
        while (next < out.links.size() && out.links[next].marker < i)
            ++next;
        if (next < out.links.size() && out.links[next].marker == i) out.links[next].pick = true;
        ++picks;
    }
}

}  // namespace

std::string heading_anchor(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x80 || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || ch == '-' ||
            ch == '_')
            out.push_back(ch);
        else if (ch >= 'A' && ch <= 'Z')
            out.push_back(static_cast<char>(ch - 'A' + 'a'));
        else if (ch == ' ')
            out.push_back('-');
    }
    return out;
}

bool compile_markdown(std::string_view source, DocumentImage& image,
                      std::vector<SourceDiagnostic>& diagnostics, CompiledText* compiled,
                      const MarkdownOptions& options) {
    CompiledText local;
    CompiledText& out = compiled ? *compiled : local;
    out = CompiledText{};
    if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
    const std::size_t errors_before = error_count(diagnostics);
    FrontMatter f;
    // The tour's colours, which the engine's own document has too.
    f.build.status = 0x0A;
    f.build.text_colour = 0x1F;
    f.build.highlight = 0x1E;
    if (!source_reader::check_utf8(source, {1, 1}, diagnostics)) {
        make_image({}, f.build.status, f.build.text_colour, f.build.highlight, image);
        return false;
    }
    read_front_matter(source, f, diagnostics);
    f.build.title = TitleRequest::yes;
    Builder b{diagnostics, out, 0, {}, {}};
    Converter c{b, {}, f.lines, f.letter == '#' ? screen_marks : printed_marks};
    for (std::size_t pos = 0; pos <= source.size();) {
        std::size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        c.source_lines.push_back(source.substr(pos, end - pos));
        pos = end + 1;
    }
    const std::string_view body = source.substr(f.body_begin);
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char* name : {"table", "tasklist"}) {
        if (cmark_syntax_extension* e = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), e);
    }
    cmark_parser_feed(parser.get(), body.data(), body.size());
    const std::unique_ptr<cmark_node, DocumentFree> document(cmark_parser_finish(parser.get()));
    if (!document) {
        add_diagnostic(diagnostics, diagnostic_at(1, 1, "cmark-gfm could not read the source"));
        return false;
    }
    survey(c, document.get(), options);
    Frame frame;
    blocks(c, document.get(), frame, false);
    // A byte of text seldom takes less than a byte of source.
    out.text.reserve(source.size() + 256);
    out.origin.reserve(source.size() + 256);
    put_title(c, f);
    put_lines(c);
    mark_picks(out);
    out.end = {static_cast<int>(c.source_lines.size()),
               static_cast<int>(c.source_lines.back().size()) + 1};
    return finish_build(b, f.build, image, errors_before);
}

bool check_markdown(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics, const MarkdownOptions& options) {
    CompiledText compiled;
    compile_markdown(source, image, diagnostics, &compiled, options);
    // A text cut at the capacity has its error; the links it cut off need none.
    if (compiled.end.line > 0 && compiled.text.size() <= text_capacity)
        review_document(compiled, image, diagnostics);
    return !has_errors(diagnostics);
}

}  // namespace pellix
