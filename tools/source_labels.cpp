// {label name} and {link name}: a label marks its line, and a link to it
// gets that line's number once every label is known.
#include "tools/source_reader.h"

namespace pellix {

bool is_label_name(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '.') return false;
    }
    return true;
}

void put_numbered_link(Builder& b, std::string_view digits, SourcePosition at, bool pick) {
    b.out.links.push_back({b.out.text.size(), digits.size(), {}, true, pick});
    b.put(static_cast<char>(link_marker), at);
    for (const char d : digits)
        b.put(d, at);
}

void put_label_link(Builder& b, std::string_view name, SourcePosition at, bool pick) {
    // Its digits are written once every label is known.
    b.out.links.push_back({b.out.text.size(), 0, std::string(name), false, pick});
    b.put(static_cast<char>(link_marker), at);
}

void define_label(Builder& b, std::string_view name, SourcePosition at) {
    if (!is_label_name(name)) {
        b.error(at, "label name must be a letter followed by letters, digits, '-', '_' or '.'");
        return;
    }
    const auto [it, added] = b.labels.try_emplace(std::string(name), BuilderLabel{b.line_ends, at});
    if (!added) {
        SourceDiagnostic d =
            diagnostic_at(at.line, at.column, "label '" + std::string(name) + "' is defined twice");
        d.note_line = it->second.where.line;
        d.note_column = it->second.where.column;
        d.note = "the first definition of '" + std::string(name) + "' is here";
        add_diagnostic(b.diagnostics, std::move(d));
    }
}

namespace source_reader {

void resolve_labels(Builder& r, bool title) {
    CompiledText& out = r.out;
    const std::size_t last_line_start = out.text.empty() || out.text.back() == line_end
                                            ? r.line_ends
                                            : std::string::npos;  // a line follows every end
    for (const auto& [name, label] : r.labels) {
        if (title && label.document_line == 0) {
            r.error(label.where,
                    "label '" + name + "' is on the title line, which has no line number");
        } else if (label.document_line == last_line_start) {
            r.error(label.where,
                    "label '" + name + "' stands after the last line end, where no line begins");
        }
    }
    bool named = false;
    for (const MarkupLink& link : out.links)
        named = named || !link.label.empty();
    if (!named) return;  // nothing to write in; no second copy of the text
    std::string text;
    std::vector<SourcePosition> origin;
    text.reserve(out.text.size() + 4 * out.links.size());
    origin.reserve(text.capacity());
    std::size_t from = 0;
    std::size_t added = 0;  // digits written so far: how far the old text has moved
    // Sections begin in text order, so each moves once, by the digits before it.
    std::size_t moved = 0;  // sections moved so far
    for (MarkupLink& link : out.links) {
        const std::size_t after_marker = link.marker + 1;
        for (; moved < r.sections.size() && r.sections[moved].begin < after_marker; ++moved)
            r.sections[moved].begin += added;
        text.append(out.text, from, after_marker - from);
        origin.insert(origin.end(), out.origin.begin() + static_cast<std::ptrdiff_t>(from),
                      out.origin.begin() + static_cast<std::ptrdiff_t>(after_marker));
        from = after_marker;
        link.marker = text.size() - 1;
        if (link.label.empty()) continue;
        const SourcePosition at = out.origin[after_marker - 1];
        const auto it = r.labels.find(link.label);
        if (it == r.labels.end()) {
            r.error(at, "link to unknown label '" + link.label + "'");
            continue;
        }
        const std::size_t k = it->second.document_line;
        if ((title && k == 0) || k == last_line_start) continue;  // reported on the label
        const std::string digits = std::to_string(title ? k : k + 1);
        text += digits;
        origin.insert(origin.end(), digits.size(), at);
        link.digits = digits.size();
        link.resolved = true;
        added += digits.size();
    }
    for (; moved < r.sections.size(); ++moved)
        r.sections[moved].begin += added;
    text.append(out.text, from);
    origin.insert(origin.end(), out.origin.begin() + static_cast<std::ptrdiff_t>(from),
                  out.origin.end());
    out.text = std::move(text);
    out.origin = std::move(origin);
}

}  // namespace source_reader
}  // namespace pellix
