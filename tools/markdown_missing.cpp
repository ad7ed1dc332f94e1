// The Markdown reader of a pellix built without cmark-gfm: every Markdown
// source is refused with what to install to read it.
#include "tools/markdown_source.h"

namespace pellix {

std::string_view markdown_missing() {
    return "this pellix was built without cmark-gfm and reads no Markdown sources; install "
           "Debian's libcmark-gfm-dev and libcmark-gfm-extensions-dev and build pellix again";
}

// The image is left as it was: there is no document to fill it with.
bool compile_markdown(std::string_view, DocumentImage&, std::vector<SourceDiagnostic>& diagnostics,
                      CompiledText*, const MarkdownOptions&) {
    add_diagnostic(diagnostics, diagnostic_at(1, 1, std::string(markdown_missing())));
    return false;
}

bool check_markdown(std::string_view source, DocumentImage& image,
                    std::vector<SourceDiagnostic>& diagnostics, const MarkdownOptions& options) {
    return compile_markdown(source, image, diagnostics, nullptr, options);
}

}  // namespace pellix
