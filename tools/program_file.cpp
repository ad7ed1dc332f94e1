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
constexpr std::size_t max_file_size = 256u << 20;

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

std::string system_error(int e) {
    return std::strerror(e);
}

}  // namespace

std::vector<std::size_t> find_images(std::string_view program) {
    std::vector<std::size_t> found;
    const std::string_view marker(reinterpret_cast<const char*>(marker_bytes), sizeof marker_bytes);
    for (std::size_t m = program.find(marker, 2); m != std::string_view::npos;
         m = program.find(marker, m + 1)) {
        if (is_image_at(program, m - 2)) found.push_back(m - 2);
    }
    return found;
}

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

DocumentImage image_at(std::string_view program, std::size_t offset) {
    DocumentImage image;
    std::memcpy(&image, program.data() + offset, image_size);
    return image;
}

void replace_image(std::string& program, std::size_t offset, const DocumentImage& image) {
    std::memcpy(program.data() + offset, &image, image_size);
}

bool read_file(const std::string& path, std::string& bytes, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open: " + system_error(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<std::size_t>(st.st_size) > max_file_size) {
        error = "is larger than 256 MB";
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
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write");
        done += static_cast<std::size_t>(n);
    }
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
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write: " + system_error(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace pellix
