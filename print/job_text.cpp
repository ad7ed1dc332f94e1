#include "print/job_text.h"

#include "charset/cp437.h"
#include "document/text.h"
#include "print/print_stream.h"

namespace pellix {

namespace {

// How many bytes the printer sequence at job[i] (an ESC) takes: the page
// length command and the style sequences the stream sends, else ESC and one.
std::size_t sequence_length(const std::uint8_t* job, std::size_t size, std::size_t i) {
    if (i + 1 < size && job[i + 1] == page_length_command) return 3;
    for (const StyleCode& style : style_codes) {
        const std::size_t n = style.epson.size();
        if (i + 1 + n > size) continue;
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k)
            same = job[i + 1 + k] == static_cast<std::uint8_t>(style.epson[k]);
        if (same) return 1 + n;
    }
    return 2;
}

}  // namespace

std::size_t printer_job_text(const std::uint8_t* job, std::size_t size, char16_t* out,
                             std::size_t capacity) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < size && n < capacity;) {
        const std::uint8_t b = job[i];
        if (b == 27) {
            i += sequence_length(job, size, i);
            continue;
        }
        ++i;
        if (b == printer_cr && i < size && job[i] == printer_lf) ++i;
        if (b == printer_cr || b == printer_lf) {
            out[n++] = u'\n';
        } else if (b == byte_form_feed) {
            out[n++] = u'\f';
        } else {
            out[n++] = b == 0 ? u' ' : static_cast<char16_t>(cp437_glyphs[b]);
        }
    }
    return n;
}

}  // namespace pellix
