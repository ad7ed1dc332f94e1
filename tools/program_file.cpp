/*
 * Finds the one fixed-size document image inside a viewer program's bytes, reads it out and
 * overwrites it in place, and reads the program's engine version string. It also reads whole files
 * or streams under a size limit, writes output files and searches PATH for an executable. Callers
 * usually read a program with read_file or read_to_end, locate the image with find_the_image, swap
 * it with replace_image, and write the result with write_output_file. write_output_file first
 * resolves symbolic links, then writes character devices and FIFOs in place and replaces regular
 * files by renaming a temporary file.
 */
#include "tools/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace pellix {

namespace {

constexpr std::size_t image_size = sizeof(DocumentImage);

// A candidate is accepted only if the marker sits two bytes in and the little-endian length in the
// first two bytes is between 1 and text_capacity + 1. Every text byte from index length - 1
// onward, starting at byte 8, must also be a space. For example, length 5 requires text[4] through
// the end to be spaces.
bool is_image_at(std::string_view program, std::size_t at) {
    if (at + image_size > program.size()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(program.data() + at);
    if (std::memcmp(bytes + 2, marker_bytes, sizeof marker_bytes) != 0) return false;
    const std::size_t length = bytes[0] | (bytes[1] << 8);
    if (length < 1 || length > text_capacity + 1) return false;
    const unsigned char* text = bytes + 8;
    for (std::size_t i = length - 1; i < text_capacity; ++i) {
        if (text[i] != ' ') return false;
    }
    return true;
}

// ASCII letters, digits and . + ~ -, whatever the locale.
bool is_version_char(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
           ch == '.' || ch == '+' || ch == '~' || ch == '-';
}

std::string system_error(int e) {
    return std::strerror(e);
}

const char* kind_of(mode_t mode) {
    return S_ISDIR(mode)    ? "a folder"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "not a regular file";
}

// Whole MiB are truncated: 3145728 gives "3 MiB", 1572864 gives "1 MiB", and 1000 gives "1000
// bytes".
std::string size_words(std::size_t limit) {
    return limit >= (std::size_t{1} << 20) ? std::to_string(limit >> 20) + " MiB"
                                           : std::to_string(limit) + " bytes";
}

// Partial writes continue from where they stopped, and a write interrupted by a signal is retried.
bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A device or a FIFO takes the bytes where it is, like `gcc -o /dev/null`.
bool write_in_place(const std::string& path, std::string_view bytes, bool fifo,
                    std::string& error) {
    // O_NONBLOCK: a FIFO without a reader fails with ENXIO instead of waiting for one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = fifo && errno == ENXIO ? "cannot write: it is a FIFO and nothing reads from it"
                                       : "cannot open: " + system_error(errno);
        return false;
    }
    // Opened; from here it is written like any pipe, at the reader's pace.
    const int flags = ::fcntl(fd, F_GETFL);
    // Clearing O_NONBLOCK after the open makes the writes block while the reader is slow, rather
    // than failing with EAGAIN.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !write_all(fd, bytes)) {
        error = "cannot write: " + system_error(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = "cannot write: " + system_error(errno);
        return false;
    }
    return true;
}

}  // namespace

// The search starts at index 2 so that m - 2 never underflows. It resumes at m + 1, so overlapping
// marker hits are each checked and every valid offset is returned in ascending order.
std::vector<std::size_t> find_images(std::string_view program) {
    std::vector<std::size_t> found;
    const std::string_view marker(reinterpret_cast<const char*>(marker_bytes), sizeof marker_bytes);
    for (std::size_t m = program.find(marker, 2); m != std::string_view::npos;
         m = program.find(marker, m + 1)) {
        if (is_image_at(program, m - 2)) found.push_back(m - 2);
    }
    return found;
}

// Succeeds only when there is exactly one image, because zero or several would leave it unclear
// which image to replace.
bool find_the_image(std::string_view program, std::size_t& offset, std::string& error) {
    const std::vector<std::size_t> found = find_images(program);
    if (found.size() == 1) {
        offset = found[0];
        return true;
    }
    error = found.empty() ? "no document image in this file; is it a pellix viewer program?"
                          : std::to_string(found.size()) +
                                " document images in this file; a viewer program holds exactly "
                                "one";
    return false;
}

// Returns the first run of version characters that directly follows the marker, is non-empty, is
// at most engine_version_capacity long and ends in a NUL byte. If no occurrence of the marker
// qualifies, it returns an empty string. The scan may read one character past the capacity, which
// is how an overlong run is detected and rejected.
std::string engine_version(std::string_view program) {
    const std::string_view marker(engine_version_marker);
    for (std::size_t m = program.find(marker); m != std::string_view::npos;
         m = program.find(marker, m + 1)) {
        const std::size_t from = m + marker.size();
        std::size_t end = from;
        while (end < program.size() && end - from <= engine_version_capacity &&
               is_version_char(program[end]))
            ++end;
        if (end > from && end - from <= engine_version_capacity && end < program.size() &&
            program[end] == '\0')
            return std::string(program.substr(from, end - from));
    }
    return {};
}

// The caller must pass an offset from find_images or find_the_image, so that image_size bytes
// exist there.
DocumentImage image_at(std::string_view program, std::size_t offset) {
    DocumentImage image;
    std::memcpy(&image, program.data() + offset, image_size);
    return image;
}

void replace_image(std::string& program, std::size_t offset, const DocumentImage& image) {
    std::memcpy(program.data() + offset, &image, image_size);
}

// O_NONBLOCK keeps the open from blocking on a FIFO before fstat rejects anything that is not a
// regular file. The file is sized once from st_size. If a read returns 0 early, the file shrank,
// and the read fails. If the file grew, only the first st_size bytes are read.
bool read_file(const std::string& path, std::string& bytes, std::string& error, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open: " + system_error(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder, not a file"
                                    : std::string("is ") + kind_of(st.st_mode) +
                                          "; only a regular file can be read (or - for standard "
                                          "input)";
        ::close(fd);
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) > limit) {
        error = "is " + std::to_string(st.st_size) + " bytes; at most " + size_words(limit) +
                " are read";
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? "cannot read: " + system_error(errno) : "changed while being read";
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

// Meant for streams with no known size, such as standard input. It reads in 64 KiB chunks and
// fails as soon as the total would exceed limit, so the input is never read past that point. On
// failure, bytes keeps whatever was appended before.
bool read_to_end(int fd, std::string& bytes, std::string& error, std::size_t limit) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read: " + system_error(errno);
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            error = "is more than " + size_words(limit) + "; at most that is read";
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The content goes to a temporary file in the same folder, which is synced and then renamed over
// the target. Readers therefore see either the old file or the complete new one. Every failure
// after mkstemp removes the temporary file.
bool write_file_atomically(const std::string& path, std::string_view bytes, bool executable,
                           std::string& error) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "cannot write: the folder '" + folder.string() + "' does not exist";
        return false;
    }
    if (fs::is_directory(target, ec)) {
        error = "cannot write: it is a folder";
        return false;
    }
    // Hidden, beside the target: the rename stays within one file system.
    std::string temp_name = ".";
    temp_name += target.filename().string();
    temp_name += ".XXXXXX";
    std::string temp = (folder / temp_name).string();
    // mkstemp replaces the XXXXXX in temp in place and creates the file exclusively, so an
    // existing file is never reused.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write in the folder '" + folder.string() + "': " + system_error(errno);
        return false;
    }
    auto fail = [&](const std::string& what) {
        error = what + ": " + system_error(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (!write_all(fd, bytes)) return fail("cannot write");
    // Like a linker's output: what the umask leaves of rwx for everyone.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = (executable ? 0777 : 0666) & ~mask;
    if (::fchmod(fd, mode) != 0) return fail("cannot set the file mode");
    if (::fsync(fd) != 0) return fail("cannot write");
    if (::close(fd) != 0) {
        error = "cannot write: " + system_error(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // rename replaces the target entry itself, so a symbolic link at path would become a regular
    // file. write_output_file resolves links before it calls this function for that reason.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write: " + system_error(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Each hop uses lstat to classify the current path. Regular files and missing paths end the loop
// and get an atomic write. Character devices and FIFOs are written in place. A relative link is
// resolved against the folder of the link that names it. The loop gives up with ELOOP after 40
// hops.
bool write_output_file(const std::string& path, std::string_view bytes, bool executable,
                       std::string& error) {
    namespace fs = std::filesystem;
    fs::path target(path);
    // Follow links to the file they name, so that the link stays a link.
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            // A dangling link therefore creates the file it points to, and the link then resolves.
            if (errno == ENOENT) break;  // a new file (a dangling link's target too)
            error = "cannot write: " + system_error(errno);
            return false;
        }
        if (S_ISREG(st.st_mode)) break;
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
            return write_in_place(target.string(), bytes, S_ISFIFO(st.st_mode), error);
        if (!S_ISLNK(st.st_mode)) {
            error = std::string("cannot write: it is ") + kind_of(st.st_mode);
            return false;
        }
        if (hops == 40) {
            error = "cannot write: " + system_error(ELOOP);
            return false;
        }
        std::error_code ec;
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) {
            error = "cannot write: " + ec.message();
            return false;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return write_file_atomically(target.string(), bytes, executable, error);
}

// Returns an empty string when there is no PATH, the name is empty, or the name contains a slash.
// For "/usr/bin::/bin" it tries "/usr/bin/name", then "name", then "/bin/name". It returns the
// first candidate that is a regular file the caller may execute, and stat follows links when
// checking this.
std::string find_in_path(const std::string& name, const char* path_variable) {
    if (path_variable == nullptr || name.empty() || name.find('/') != std::string::npos) return {};
    std::string_view rest = path_variable;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry is the current folder.
        const std::string candidate = folder.empty() ? name : std::string(folder) + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace pellix
