// A viewer program as a file of bytes: where its document image lies, and
// writing a new program so that a failure never leaves half of one behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"

namespace pellix {

// Offsets of every well-formed image in the file: the "ZZZZZ" marker behind a
// length from 1 to 10,001, the whole image inside the file, and the text area
// space-filled from the length on.
std::vector<std::size_t> find_images(std::string_view program);

// The one image of a program; false with a message when there are none or several.
bool find_the_image(std::string_view program, std::size_t& offset, std::string& error);

DocumentImage image_at(std::string_view program, std::size_t offset);
void replace_image(std::string& program, std::size_t offset, const DocumentImage& image);

// Reads a whole regular file (at most 256 MB).
bool read_file(const std::string& path, std::string& bytes, std::string& error);

// Writes a temporary file beside path and renames it into place. executable
// gives the new file execute permission (as far as the umask allows).
bool write_file_atomically(const std::string& path, std::string_view bytes, bool executable,
                           std::string& error);

}  // namespace pellix
