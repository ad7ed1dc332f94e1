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

// Whether file is a program the system can run for one of the targets
// (tools/targets.h): an ELF or PE executable, a position-independent one
// included, not an object file, a core dump or a DLL.
bool is_executable_program(std::string_view file);

// The version of pellix that built an engine, read where make-image left it
// (document/document_image.h): the first marker followed by 1 to 32
// characters of a version (letters, digits, . + ~ -) and a NUL. Empty for
// an engine from before versions were stored, or any other file.
std::string engine_version(std::string_view program);

DocumentImage image_at(std::string_view program, std::size_t offset);
void replace_image(std::string& program, std::size_t offset, const DocumentImage& image);

// Programs are read whole; far above any viewer.
inline constexpr std::size_t program_size_limit = std::size_t{256} << 20;
// A document holds 10,000 bytes; even written out in markup its source stays
// far below this, so a larger one is a wrong file, refused before it is read.
inline constexpr std::size_t source_size_limit = std::size_t{1} << 20;

// Reads a whole regular file of at most limit bytes. It is opened without
// waiting, so a FIFO or a device is refused at once instead of blocking.
bool read_file(const std::string& path, std::string& bytes, std::string& error,
               std::size_t limit = program_size_limit);

// Reads an open file descriptor (standard input) to its end, refusing more than limit bytes.
bool read_to_end(int fd, std::string& bytes, std::string& error, std::size_t limit);

// Writes a temporary file beside path and renames it into place. executable
// gives the new file execute permission (as far as the umask allows).
bool write_file_atomically(const std::string& path, std::string_view bytes, bool executable,
                           std::string& error);

// Writes an output as compilers do: a regular file or a new name is
// replaced atomically (write_file_atomically); a symbolic link is followed
// and its target replaced; a character device or a FIFO is written in place,
// a FIFO without a reader refused at once. Folders, block devices and
// sockets are refused.
bool write_output_file(const std::string& path, std::string_view bytes, bool executable,
                       std::string& error);

// The first file called name in the folders of path_variable (PATH's form:
// folders parted by colons, an empty one the current folder) that is a
// regular file and may be run, as a shell finds a command; empty when there
// is none, and for a name holding a slash.
std::string find_in_path(const std::string& name, const char* path_variable);

}  // namespace pellix
