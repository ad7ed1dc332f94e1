#include "viewer/plain_text.h"

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "document/document.h"

namespace pellix {

void write_plain_text(const DocumentImage& image, void (*emit)(const char*, std::size_t, void*),
                      void* context) {
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    char out[512];
    std::size_t used = 0;
    auto flush = [&] {
        if (used > 0) emit(out, used, context);
        used = 0;
    };
    for (int p = title.body_start; p <= end; ++p) {
        if (used + 8 > sizeof out) flush();
        const std::uint8_t b = text_at(image, p);
        if (b == link_marker) {
            // Hidden on the screen: the marker and the digits right behind it.
            while (is_digit(text_at(image, p + 1)))
                ++p;
        } else if (is_style_code(b)) {
            continue;
        } else if (b == byte_cr) {
            out[used++] = '\n';
        } else if (b == byte_tab) {
            for (int i = 0; i < 8; ++i)
                out[used++] = ' ';
        } else {
            used += encode_utf8(cp437_glyphs[b], out + used);
        }
    }
    flush();
}

}  // namespace pellix
