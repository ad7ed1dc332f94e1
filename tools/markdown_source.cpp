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
// The deepest nesting of quotes and lists the screen shows: each level takes
// at least two columns of the indentation. Deeper marks are cut from a line
// before cmark-gfm reads it, and deeper blocks are laid out at this depth,
// so nothing here recurses as deep as the source goes.
constexpr int nesting_limit = indent_limit / 2;
// Every cell of a table takes at least a byte of the document, so once the
// tables of a file pass this many cells, their further rows cannot fit: they
// are left out before cmark-gfm reads them (it would fill every short row
// to its header's width).
constexpr std::size_t table_cell_limit = text_capacity;
// cmark-gfm 0.29 reads a table row in time growing with the square of its
// cells, so a wider table is given to it as text, and a row's cells past its
// table's columns are cut. Not tied to the capacity: the square would grow
// with it. A row this wide is a thousand lines of 'header: value' already.
constexpr std::size_t table_column_limit = 1000;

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

// Bytes cut from a line of the source, or put in, before cmark-gfm read it.
struct LineCut {
    int line = 0;              // 1-based, of the text cmark read
    std::size_t at = 0;        // from this byte of the line cmark read on,
    std::ptrdiff_t shift = 0;  // the source has this many bytes more
};

struct Converter {
    Builder& b;
    std::vector<std::string_view> source_lines = {};
    int line_offset = 0;  // source lines before the part cmark read
    Marks marks = screen_marks;
    std::vector<LineCut> cuts = {};  // in line order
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
    std::map<cmark_node*, int> heading_index = {};    // into headings
    std::set<std::string, std::less<>> pending = {};  // the addresses' URLs
    std::size_t laid_out = 0;                         // bytes in out so far, about
    int depth = 0;              // quotes and lists around the block being laid out
    bool nesting_told = false;  // the author knows nesting was cut at nesting_limit
    // Where the last position was counted: a line's places are asked for
    // mostly from left to right, so each count goes on from the last one.
    std::size_t cursor_byte = 0;
    int cursor_chars = 1;

    // Where byte column `column` (1-based) of line `line` of the text cmark
    // read is in the source, in characters.
    SourcePosition position(int line, int column) {
        if (line <= 0) return last;
        auto cut = std::lower_bound(cuts.begin(), cuts.end(), line,
                                    [](const LineCut& x, int l) { return x.line < l; });
        std::size_t byte = static_cast<std::size_t>(std::max(column, 1) - 1);
        std::ptrdiff_t shift = 0;
        for (; cut != cuts.end() && cut->line == line && byte >= cut->at; ++cut)
            shift += cut->shift;
        byte = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(byte) + shift);
        line += line_offset;
        if (line > static_cast<int>(source_lines.size())) return last;
        const std::string_view l = source_lines[static_cast<std::size_t>(line - 1)];
        byte = std::min(byte, l.size());
        if (line != last.line) {
            cursor_byte = 0;
            cursor_chars = 1;
        }
        auto lead = [&](std::size_t k) {
            return (static_cast<unsigned char>(l[k]) & 0xC0) != 0x80;
        };
        for (; cursor_byte < byte; ++cursor_byte)
            cursor_chars += lead(cursor_byte);
        for (; cursor_byte > byte; --cursor_byte)
            cursor_chars -= lead(cursor_byte - 1);
        last = {line, cursor_chars};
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

// A link's anchor, when it leads to a heading of this file.
const int* anchor_label(Converter& c, cmark_node* link) {
    const char* u = cmark_node_get_url(link);
    if (!u || u[0] != '#') return nullptr;
    const auto it = c.anchors.find(percent_decoded(u + 1));
    return it == c.anchors.end() ? nullptr : &it->second;
}

// The inlines below parent as cells. A walk with cmark's iterator rather
// than a recursion: emphasis and images nest as deep as the source goes.
void inline_cells(Converter& c, cmark_node* parent, Cells& out) {
    std::vector<SourcePosition> open;  // where each container entered starts
    cmark_iter* it = cmark_iter_new(parent);
    for (cmark_event_type e; (e = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* n = cmark_iter_get_node(it);
        if (n == parent) continue;
        const bool enter = e == CMARK_EVENT_ENTER;
        const cmark_node_type type = cmark_node_get_type(n);
        // The iterator enters these only; any other node it enters and leaves.
        const bool leaf = type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE ||
                          type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK ||
                          type == CMARK_NODE_HTML_INLINE;
        if (enter) open.push_back(c.at(n));
        const SourcePosition at = open.back();
        switch (type) {
            case CMARK_NODE_TEXT: text_cells(c.b, literal_of(n), at, out); break;
            case CMARK_NODE_SOFTBREAK: out.push_back({CellKind::space, ' ', at, -1}); break;
            case CMARK_NODE_LINEBREAK: out.push_back({CellKind::hard_break, ' ', at, -1}); break;
            case CMARK_NODE_CODE:
                style(style_u_on, at, out);
                // The backtick is where the span starts; its text one further.
                text_cells(c.b, literal_of(n), {at.line, at.column + 1}, out);
                style(style_u_off, at, out);
                break;
            case CMARK_NODE_EMPH: style(enter ? style_i_on : style_i_off, at, out); break;
            case CMARK_NODE_STRONG: style(enter ? style_b_on : style_b_off, at, out); break;
            case CMARK_NODE_HTML_INLINE:
                c.b.warning(at, "raw HTML is dropped (line " + std::to_string(at.line) + ")");
                break;
            case CMARK_NODE_IMAGE: glyphs(enter ? "[image: " : "]", at, out); break;
            case CMARK_NODE_LINK: {
                const char* u = cmark_node_get_url(n);
                const std::string_view url = u ? u : "";
                if (url.starts_with('#')) {
                    const int* label = anchor_label(c, n);
                    if (!label) {
                        if (enter)
                            c.b.error(at, "link to '#" + percent_decoded(url.substr(1)) +
                                              "', but no heading has that anchor");
                    } else if (enter) {
                        out.push_back({CellKind::link, 0, at, *label});
                        style(style_u_on, at, out);
                    } else {
                        style(style_u_off, at, out);
                    }
                } else if (!enter && !url.empty() && c.pending.emplace(url).second) {
                    c.addresses.emplace_back(std::string(url), at);
                }
                break;
            }
            default: break;
        }
        if (leaf || !enter) open.pop_back();
    }
    cmark_iter_free(it);
}

// --- lines ---------------------------------------------------------------

void trim_end(Cells& cells) {
    while (!cells.empty() && cells.back().kind == CellKind::space)
        cells.pop_back();
}

// A line after the frame's first prefix, which the lines after it do not repeat.
void emit(Converter& c, Frame& frame, Cells cells, int label = -1, int section = -1) {
    if (c.gap_wanted && !c.out.empty()) {
        OutLine gap{c.gap_prefix, -1, -1, c.last};
        trim_end(gap.cells);
        c.out.push_back(std::move(gap));
    }
    c.gap_wanted = false;
    Cells line = frame.first;
    line.insert(line.end(), cells.begin(), cells.end());
    trim_end(line);
    c.laid_out += line.size() + 1;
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
    c.pending.clear();
}

void blocks(Converter& c, cmark_node* parent, Frame& frame, bool tight);
void block(Converter& c, cmark_node* n, Frame& frame, bool tight);
void flat_blocks(Converter& c, cmark_node* n, Frame& frame);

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
    const auto found = c.heading_index.find(n);
    const int index = found == c.heading_index.end() ? -1 : found->second;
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

// Whether the lines laid out so far pass what a document holds. A table,
// whose every row may repeat its header, is laid out no further (said once,
// where it stops); the size error follows as for any document too large.
bool table_full(Converter& c, SourcePosition at, bool& told) {
    if (c.laid_out <= static_cast<std::size_t>(text_capacity)) return false;
    if (!told) c.b.warning(at, "the document is full here; the rest of the table is not laid out");
    told = true;
    return true;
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
    bool full = false;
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
        for (std::size_t r = 0; r < rows.size() && !table_full(c, row_at[r], full); ++r) {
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
    for (std::size_t r = header ? 1 : 0; r < rows.size() && !full; ++r) {
        if (r > (header ? 1u : 0u)) {
            c.gap_wanted = true;
            c.gap_prefix = frame.rest;
        }
        for (std::size_t k = 0; k < columns && !table_full(c, row_at[r], full); ++k) {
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
        Frame inner{nested(frame.first, mark),
                    nested(frame.rest, blanks(width_of(mark), mark.front().at))};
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
        case CMARK_NODE_LIST:
        case CMARK_NODE_BLOCK_QUOTE: {
            if (c.depth == nesting_limit) {
                flat_blocks(c, n, frame);
                return;
            }
            ++c.depth;
            if (cmark_node_get_type(n) == CMARK_NODE_LIST) {
                list(c, n, frame);
            } else {
                const Cells mark{{CellKind::glyph, bar, at, -1}, {CellKind::space, ' ', at, -1}};
                Frame inner{nested(frame.first, mark), nested(frame.rest, mark)};
                blocks(c, n, inner, false);
                frame.first = frame.rest;
            }
            --c.depth;
            return;
        }
        default: blocks(c, n, frame, tight); return;
    }
}

void warn_nesting(Converter& c, SourcePosition at, int lines) {
    if (c.nesting_told) return;
    c.nesting_told = true;
    std::string where;
    if (lines > 1) where = " (on " + std::to_string(lines) + " lines)";
    c.b.warning(at, "quotes and lists nested deeper than " + std::to_string(nesting_limit) +
                        " levels are shown at the " + std::to_string(nesting_limit) + "th" + where);
}

// Blocks nested deeper than the screen shows, through indentation: the
// leaf blocks below n in order, at the indentation reached, found by
// cmark's iterator rather than by going down a level at a time.
void flat_blocks(Converter& c, cmark_node* n, Frame& frame) {
    warn_nesting(c, c.at(n), 1);
    bool first = true;
    cmark_iter* it = cmark_iter_new(n);
    for (cmark_event_type e; (e = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* x = cmark_iter_get_node(it);
        const cmark_node_type t = cmark_node_get_type(x);
        if (e != CMARK_EVENT_ENTER ||
            (t != CMARK_NODE_PARAGRAPH && t != CMARK_NODE_HEADING && t != CMARK_NODE_CODE_BLOCK &&
             t != CMARK_NODE_HTML_BLOCK && t != CMARK_NODE_THEMATIC_BREAK && type_of(x) != "table"))
            continue;
        if (!first) {
            c.gap_wanted = true;
            c.gap_prefix = frame.rest;
        }
        first = false;
        block(c, x, frame, false);
        cmark_iter_reset(it, x, CMARK_EVENT_EXIT);  // its inlines are laid out
    }
    cmark_iter_free(it);
    frame.first = frame.rest;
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
    TakenNames taken;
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
        c.heading_index.emplace(n, static_cast<int>(c.headings.size()));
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

// --- what cmark-gfm reads ------------------------------------------------

// The body as cmark-gfm is given it: what no viewer could show is taken out
// first, so that neither cmark-gfm nor the layout spends on it more than the
// source's size. Lines keep their numbers.
struct BoundedBody {
    std::string text;
    std::vector<LineCut> cuts;     // in line order, and in order within a line
    int nested_lines = 0;          // lines whose marks past nesting_limit were cut
    LineCut first_nested;          // the first of them
    std::vector<int> wide_tables;  // lines of delimiter rows past table_column_limit
    // Rows of tables past table_cell_limit cells, left out: where and how many.
    struct Rows {
        int line = 0;
        std::size_t count = 0;
    };
    std::vector<Rows> rows_left_out;
};

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The marks of quotes and lists a line opens with: '>', a bullet, or a
// number and '.' or ')', each after up to three spaces.
struct LineMarks {
    int count = 0;
    std::size_t cut = 0;      // where the first mark past nesting_limit starts
    std::size_t content = 0;  // where the text after the marks starts
};

LineMarks line_marks(std::string_view l) {
    LineMarks m;
    auto space = [&](std::size_t k) { return k < l.size() && (l[k] == ' ' || l[k] == '\t'); };
    for (std::size_t p = 0;;) {
        std::size_t q = p;
        while (q < l.size() && q - p < 3 && l[q] == ' ')
            ++q;
        std::size_t end = q;
        if (q < l.size() && l[q] == '>') {
            end = q + 1 + (space(q + 1) ? 1 : 0);
        } else if (q < l.size() && (l[q] == '-' || l[q] == '+' || l[q] == '*') && space(q + 1)) {
            end = q + 2;
        } else {
            std::size_t d = q;
            while (d < l.size() && d - q < 9 && l[d] >= '0' && l[d] <= '9')
                ++d;
            if (d > q && d < l.size() && (l[d] == '.' || l[d] == ')') && space(d + 1)) end = d + 2;
        }
        if (end == q) {
            m.content = p;
            return m;
        }
        if (m.count == nesting_limit) m.cut = p;
        ++m.count;
        p = end;
    }
}

// The length of the run of `ch` that s opens with after up to three spaces.
std::size_t opening_run(std::string_view s, char ch) {
    std::size_t i = 0;
    while (i < s.size() && i < 3 && s[i] == ' ')
        ++i;
    std::size_t n = 0;
    while (i + n < s.size() && s[i + n] == ch)
        ++n;
    return n;
}

// A line that opens a block of its own, which ends a table: a heading, a
// fence, a rule. (Others end one too; a table taken as longer than it is only
// loses rows it could not have shown.)
bool opens_block(std::string_view content) {
    const std::size_t hashes = opening_run(content, '#');
    if (hashes >= 1 && hashes <= 6 && (hashes == content.size() || is_blank(content[hashes])))
        return true;
    if (opening_run(content, '`') >= 3 || opening_run(content, '~') >= 3) return true;
    for (const char ch : {'*', '-', '_'}) {
        std::size_t n = 0;
        bool other = false;
        for (const char x : content) {
            n += x == ch;
            other = other || (x != ch && !is_blank(x));
        }
        if (n >= 3 && !other) return true;
    }
    return false;
}

// The columns of a table's delimiter row ("|---|:-:|"), or 0 when the line is none.
std::size_t delimiter_columns(std::string_view content) {
    if (content.find_first_of("|:") == std::string_view::npos) return 0;
    if (content.starts_with('|')) content.remove_prefix(1);
    if (content.ends_with('|')) content.remove_suffix(1);
    std::size_t columns = 0;
    for (std::size_t pos = 0; pos <= content.size(); ++columns) {
        std::size_t end = content.find('|', pos);
        if (end == std::string_view::npos) end = content.size();
        std::string_view cell = trimmed(content.substr(pos, end - pos));
        if (cell.starts_with(':')) cell.remove_prefix(1);
        if (cell.ends_with(':')) cell.remove_suffix(1);
        if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) return 0;
        pos = end + 1;
    }
    return columns;
}

// The pipes of a table row that end its cells, an escaped one ("\|") not.
std::size_t count_pipes(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else
            n += s[i] == '|';
    }
    return n;
}

// Where a row of `columns` cells ends: after the pipe that closes its last
// cell (cells past it are dropped by cmark-gfm anyway); npos when it has no more.
std::size_t row_end(std::string_view row, std::size_t columns) {
    std::size_t cells = 0;
    for (std::size_t i = row.starts_with('|') ? 1 : 0; i < row.size(); ++i) {
        if (row[i] == '\\') {
            ++i;
        } else if (row[i] == '|' && ++cells == columns) {
            return i + 1 < row.size() ? i + 1 : std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

BoundedBody bounded_body(std::string_view body) {
    BoundedBody out;
    out.text.reserve(body.size() + body.size() / 64);
    std::size_t fence = 0;  // the length of the open fence at the margin, 0 when none
    char fence_char = 0;
    struct Table {
        std::size_t columns = 0;  // 0 when no table is open
        int marks = 0;
        std::size_t rows = 0, rows_kept = 0;
    } table;
    // Every cell shows at least a byte, so once the tables have more than a
    // document holds, the rows past that cannot fit.
    std::size_t cells_left = table_cell_limit;
    bool after_text = false;     // the line before holds text: a table's header may
    std::size_t text_pipes = 0;  // the pipes of that text since a blank line
    int line = 0;
    std::string fed;
    for (std::size_t pos = 0; pos < body.size();) {
        std::size_t end = body.find('\n', pos);
        end = end == std::string_view::npos ? body.size() : end + 1;
        std::string_view l = body.substr(pos, end - pos);
        const bool ended = l.ends_with('\n');
        if (ended) l.remove_suffix(1);
        pos = end;
        ++line;
        fed.assign(l);
        // Code at the margin is code whatever it looks like, up to its fence.
        if (fence > 0) {
            if (opening_run(l, fence_char) >= fence &&
                trimmed(l).find_first_not_of(fence_char) == std::string_view::npos)
                fence = 0;
            out.text += fed;
            if (ended) out.text += '\n';
            continue;
        }
        const LineMarks m = line_marks(l);
        const std::string_view rest = l.substr(m.content);
        const std::string_view content = trimmed(rest);
        const std::size_t indent = std::min(rest.find_first_not_of(' '), rest.size());
        for (const char ch : {'`', '~'}) {
            const std::size_t run = opening_run(l, ch);
            if (m.count == 0 && run >= 3 &&
                (ch == '~' || l.find('`', l.find('`') + run) == std::string_view::npos)) {
                fence = run;
                fence_char = ch;
            }
        }
        std::size_t keep = l.size();  // the bytes of the line cmark gets
        if (table.columns > 0 &&
            (content.empty() || m.count != table.marks || opens_block(content))) {
            table.columns = 0;
        } else if (table.columns > 0 && ++table.rows > table.rows_kept) {
            if (table.rows == table.rows_kept + 1) out.rows_left_out.push_back({line, 0});
            ++out.rows_left_out.back().count;
            keep = 0;
        } else if (table.columns > 0) {
            cells_left -= std::min(cells_left, table.columns);
            const std::size_t cut = row_end(rest, table.columns);
            if (cut != std::string_view::npos) keep = m.content + cut;
        } else if (after_text && indent < 4) {
            const std::size_t columns = delimiter_columns(content);
            if (columns > table_column_limit ||
                (columns > 0 && text_pipes > table_column_limit + 1)) {
                // No table to cmark: a backslash before the line keeps its text the same.
                out.wide_tables.push_back(line);
                fed.insert(m.content + indent, 1, '\\');
                out.cuts.push_back({line, m.content + indent + 1, -1});
            } else if (columns > 0) {
                table = {columns, m.count, 0, cells_left / columns + 1};
            }
        }
        after_text = !content.empty() && keep > 0;
        text_pipes = after_text ? text_pipes + count_pipes(content) : 0;
        if (keep < l.size()) {
            fed.resize(keep);
            out.cuts.push_back({line, keep, static_cast<std::ptrdiff_t>(l.size() - keep)});
        }
        if (keep > m.cut && m.count > nesting_limit) {
            const std::size_t removed = m.content - m.cut;
            fed.erase(m.cut, removed);
            // It comes before any other cut of the line, whose place it moves.
            const LineCut nested{line, m.cut, static_cast<std::ptrdiff_t>(removed)};
            if (out.cuts.empty() || out.cuts.back().line != line) {
                out.cuts.push_back(nested);
            } else {
                out.cuts.back().at -= removed;
                out.cuts.insert(out.cuts.end() - 1, nested);
            }
            if (out.nested_lines++ == 0) out.first_nested = nested;
        }
        out.text += fed;
        if (ended) out.text += '\n';
    }
    return out;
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
        const auto b = static_cast<std::uint8_t>(out.text[i]);
        if (is_line_end(b)) {
            if (++line >= menu_pick_line_limit) break;
            continue;
        }
        if (!is_link_marker(b) || line == 0) continue;
        while (next < out.links.size() && out.links[next].marker < i)
            ++next;
        if (next < out.links.size() && out.links[next].marker == i) out.links[next].pick = true;
        ++picks;
    }
}

}  // namespace

std::string_view markdown_missing() {
    return {};
}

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
    BoundedBody body = bounded_body(source.substr(f.body_begin));
    c.cuts = std::move(body.cuts);
    if (body.nested_lines > 0) {
        const LineCut& first = body.first_nested;
        warn_nesting(c, {first.line + c.line_offset, static_cast<int>(first.at) + 1},
                     body.nested_lines);
    }
    for (const int line : body.wide_tables) {
        c.b.warning({line + c.line_offset, 1}, "a table of more than " +
                                                   std::to_string(table_column_limit) +
                                                   " columns is read as text");
    }
    for (const BoundedBody::Rows& r : body.rows_left_out) {
        c.b.warning({r.line + c.line_offset, 1},
                    "the table has more cells than a document holds (" +
                        std::to_string(table_cell_limit) + "); its " + std::to_string(r.count) +
                        (r.count == 1 ? " row from here on is" : " rows from here on are") +
                        " left out");
    }
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char* name : {"table", "tasklist"}) {
        if (cmark_syntax_extension* e = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), e);
    }
    cmark_parser_feed(parser.get(), body.text.data(), body.text.size());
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
