/*
 * Streams the body after the title line to the caller's emit callback as UTF-8, batched through a
 * 512-byte buffer.
 */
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
    const TextView text = text_of(image);
    for (int p = title.body_start; p <= end;) {
        // Keeps room for the largest piece a step can add, eight blanks for a tab.
        if (used + 8 > sizeof out) flush();
        const TextStep step = text_step(text, p);
        p = step.next;
        switch (step.piece) {
            case Piece::line_end: out[used++] = '\n'; break;
            case Piece::tab:
                for (int i = 0; i < tab_columns; ++i)
                    out[used++] = ' ';
                break;
            // Maps the byte to its CP437 glyph; encode_utf8 returns how many bytes it wrote.
            case Piece::glyph: used += encode_utf8(cp437_glyphs[step.byte], out + used); break;
            case Piece::style:
            case Piece::link: break;  // hidden on the screen too
        }
    }
    // Sends whatever the last partial buffer holds.
    flush();
}

}  // namespace pellix
