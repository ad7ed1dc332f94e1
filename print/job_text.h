// A printer job as text for a printer that takes no printer codes (the
// browser's print dialog): the Epson sequences dropped, CR LF one line end,
// each other byte its code page 437 glyph, a form feed a page break.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellix {

// Writes the job's text as UTF-16 (every glyph lies in the BMP): '\n' ends a
// line, '\f' ends a page. Gives the units written; stops at capacity.
std::size_t printer_job_text(const std::uint8_t* job, std::size_t size, char16_t* out,
                             std::size_t capacity);

}  // namespace pellix
