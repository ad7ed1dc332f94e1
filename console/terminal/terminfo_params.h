// Terminfo's parameter language (%p1, %d, %?..%t..%e..%;, ...) run by our
// own code on every route. It allocates nothing, and its work is bounded by
// the format's length: no description can make it loop or fault.
#pragma once

#include <cstddef>

namespace pellix {

// The nine parameters a capability may take; all of them numbers.
inline constexpr int terminfo_param_count = 9;

// The stack a format works on; a push onto a full stack is dropped, a pop
// from an empty one gives 0.
inline constexpr int terminfo_stack_capacity = 64;

// The longest text one conversion (%d, %x, %s ...) gives; a longer width or
// precision is cut there.
inline constexpr std::size_t terminfo_field_max = 511;

// Runs format with params into out. Returns the byte count, or 0 when the
// result does not fit size (out then holds a cut-off start; nothing is ever
// written at or past out + size). Arithmetic wraps at 32 bits, and a
// division or remainder by 0 gives 0.
std::size_t run_terminfo(const char* format, const int (&params)[terminfo_param_count], char* out,
                         std::size_t size);

// The most bytes run_terminfo can give for format, whatever the parameters
// and whichever branches run: each byte at its widest, as text or as the
// operation starting there. A description is judged by it when it is loaded.
std::size_t terminfo_result_bound(const char* format);

}  // namespace pellix
