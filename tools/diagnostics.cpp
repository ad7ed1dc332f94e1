#include "tools/diagnostics.h"

#include <algorithm>

namespace pellix {

SourceDiagnostic diagnostic_at(int line, int column, std::string message, Severity severity) {
    SourceDiagnostic d;
    d.line = line;
    d.column = column;
    d.message = std::move(message);
    d.severity = severity;
    return d;
}

void add_diagnostic(std::vector<SourceDiagnostic>& list, SourceDiagnostic d) {
    if (list.size() < diagnostic_limit) {
        list.push_back(std::move(d));
        return;
    }
    if (list.size() == diagnostic_limit) list.push_back(diagnostic_at(0, 0, {}, Severity::note));
    ++list.back().more;
    list.back().more_errors += d.severity == Severity::error;
}

std::size_t error_count(const std::vector<SourceDiagnostic>& diagnostics) {
    std::size_t n = 0;
    for (const auto& d : diagnostics)
        n += (d.severity == Severity::error) + d.more_errors;
    return n;
}

bool has_errors(const std::vector<SourceDiagnostic>& diagnostics) {
    return error_count(diagnostics) > 0;
}

std::string format_diagnostics(std::string_view file,
                               const std::vector<SourceDiagnostic>& diagnostics) {
    // In source order, equal places kept in the order found. Not stable_sort:
    // its buffer comes from nothrow new, which the allocation test leaves alone.
    std::vector<std::size_t> order;
    order.reserve(diagnostics.size());
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        if (diagnostics[i].more == 0) order.push_back(i);
    }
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
    if (!diagnostics.empty() && diagnostics.back().more > 0) {
        const SourceDiagnostic& d = diagnostics.back();
        out.append(file);
        out += ": note: ... and " + std::to_string(d.more) + " more (" +
               std::to_string(d.more_errors) + (d.more_errors == 1 ? " error" : " errors") +
               "), not listed\n";
    }
    return out;
}

}  // namespace pellix
