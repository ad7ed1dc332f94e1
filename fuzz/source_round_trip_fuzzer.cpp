// The document source reader and extract: any source that pellix build
// accepts, extracted, reads back to the same image with no problem found;
// and whatever the input, the reader keeps a bounded list of problems.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/extract_source.h"
#include "tools/source_review.h"

namespace {

void round_trip(std::string_view source, const pellix::SourceOptions& options) {
    auto image = std::make_unique<pellix::DocumentImage>();
    std::vector<pellix::SourceDiagnostic> diagnostics;
    const bool accepted = pellix::check_source(source, *image, diagnostics, options);
    if (diagnostics.size() > pellix::diagnostic_limit + 1) std::abort();
    (void)pellix::format_diagnostics("fuzz", diagnostics);
    if (!accepted) return;  // build writes nothing

    const std::string extracted = pellix::extract_source(*image, "fuzz");
    auto again = std::make_unique<pellix::DocumentImage>();
    std::vector<pellix::SourceDiagnostic> again_diagnostics;
    if (!pellix::compile_source(extracted, *again, again_diagnostics)) std::abort();
    if (pellix::has_errors(again_diagnostics)) std::abort();
    if (std::memcmp(image.get(), again.get(), sizeof(pellix::DocumentImage)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    round_trip(source, {});
    pellix::SourceOptions fix;
    fix.fix_typography = true;
    round_trip(source, fix);
    return 0;
}
