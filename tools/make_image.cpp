// Build-time converter: document source in, C++ source with the image out.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/image_source.h"

namespace {

// Text for between the quotes of a C string: controls, quotes and
// backslashes as three-digit octal escapes, which cannot run on into the
// next character.
std::string c_string_body(const std::string& text) {
    std::string body;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 32 && byte < 127 && ch != '"' && ch != '\\' && ch != '?') {
            body += ch;
            continue;
        }
        const char octal[] = {'\\', char('0' + (byte >> 6)), char('0' + ((byte >> 3) & 7)),
                              char('0' + (byte & 7))};
        body.append(octal, sizeof octal);
    }
    return body;
}

bool write_image_source(const pellix::DocumentImage& image, const char* source_name,
                        const char* path) {
    std::ostringstream out;
    out << "// Generated from " << source_name << " by make-image. Do not edit.\n"
        << "#include \"document/document_image.h\"\n\n"
        << "namespace pellix {\n\n"
        << "// Kept whole and in place: an author's tool finds it by length and marker.\n"
        << "__attribute__((used)) const DocumentImage program_image = {\n";
    const auto* bytes = reinterpret_cast<const unsigned char*>(&image);
    auto list = [&](std::size_t from, std::size_t count) {
        out << "    {";
        for (std::size_t i = 0; i < count; ++i) {
            if (i % 16 == 0) out << "\n        ";
            out << static_cast<unsigned>(bytes[from + i]) << ",";
        }
        out << "\n    },\n";
    };
    list(0, 2);
    list(2, 6);
    list(8, pellix::text_capacity);
    out << "    " << static_cast<unsigned>(image.status_colour) << ", "
        << static_cast<unsigned>(image.text_colour) << ", "
        << static_cast<unsigned>(image.highlight_colour) << ",\n};\n\n"
        << "// The version pellix info reports; the viewer itself never reads it.\n"
        << "extern const char program_engine_version[];\n"
        << "__attribute__((used)) const char program_engine_version[] = \""
        << c_string_body(std::string(pellix::engine_version_marker) + PELLIX_VERSION)
        << "\";\n\n}  // namespace pellix\n";
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-image SOURCE OUTPUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: error: cannot open\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    pellix::DocumentImage image{};
    std::vector<pellix::SourceDiagnostic> diagnostics;
    const bool ok = pellix::compile_source(source, image, diagnostics);
    for (const std::string& line : pellix::diagnostic_lines(argv[1], diagnostics))
        std::fprintf(stderr, "%s\n", pellix::escape_controls(line).c_str());
    if (!ok) return 1;
    if (!write_image_source(image, argv[1], argv[2])) {
        std::fprintf(stderr, "%s: error: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
