#include "print/print_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/text.h"

namespace pellix {

namespace {

bool write_all(int fd, const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Where the bytes go: memory, or the open descriptor.
bool sink(PrintStream& s, const std::uint8_t* bytes, std::size_t n) {
    if (s.memory == nullptr) return s.fd >= 0 && write_all(s.fd, bytes, n);
    MemoryPrint& m = *s.memory;
    const std::size_t fits = m.size < m.room ? m.room - m.size : 0;
    const std::size_t kept = n < fits ? n : fits;
    std::memcpy(m.bytes + m.size, bytes, kept);
    m.size += kept;
    return kept == n;
}

bool is_open(const PrintStream& s) {
    return s.fd >= 0 || s.memory != nullptr;
}

bool flush(PrintStream& s) {
    const bool ok = s.buffered == 0 || sink(s, s.buffer, s.buffered);
    s.buffered = 0;
    return ok;
}

// After an error, writes are dropped until the next check reports it.
void put(PrintStream& s, const std::uint8_t* bytes, std::size_t n) {
    if (s.error_pending) return;
    if (!is_open(s)) {
        s.error_pending = true;
        return;
    }
    if (!s.to_file) {
        if (!sink(s, bytes, n)) s.error_pending = true;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (s.buffered == PrintStream::buffer_capacity && !flush(s)) {
            s.error_pending = true;
            return;
        }
        s.buffer[s.buffered++] = bytes[i];
    }
}

}  // namespace

void write_byte(PrintStream& s, std::uint8_t b) {
    put(s, &b, 1);
}

void write_line_end(PrintStream& s) {
    static constexpr std::uint8_t crlf[2] = {13, 10};
    put(s, crlf, 2);
}

void send_printer_code(PrintStream& s, std::string_view sequence) {
    if (!s.epson_codes) return;
    write_byte(s, 27);
    put(s, reinterpret_cast<const std::uint8_t*>(sequence.data()), sequence.size());
}

void print_char(PrintStream& s, std::uint8_t b) {
    if (b == byte_cr) {
        write_line_end(s);
    } else if (b == byte_tab) {
        static constexpr std::uint8_t blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        put(s, blanks, 8);
    } else if (const StyleCode* style = style_code(b)) {
        if (s.to_file) {
            if (s.style_to_file) write_byte(s, b);
        } else {
            send_printer_code(s, style->epson);
        }
    } else {
        write_byte(s, b);
    }
    s.write_failed = s.error_pending;
    s.error_pending = false;
}

void print_page_header(PrintStream& s, std::uint16_t page_number) {
    char header[80];
    std::snprintf(header, sizeof header, "%73u.", static_cast<unsigned>(page_number));
    put(s, reinterpret_cast<const std::uint8_t*>(header), std::strlen(header));
    for (int i = 0; i < 6; ++i)
        write_line_end(s);
}

bool close_stream(PrintStream& s) {
    bool ok = !s.error_pending && (!s.to_file || flush(s));
    if (s.fd >= 0 && ::close(s.fd) != 0 && errno != EINTR) ok = false;
    s.fd = -1;
    s.memory = nullptr;
    s.buffered = 0;
    if (!finish_command(s)) ok = false;
    s.error_pending = false;
    return ok;
}

namespace {

bool made_in_memory(const MemoryPrint& m, const char* name) {
    for (int i = 0; i < m.name_count; ++i) {
        if (std::strcmp(m.names[i], name) == 0) return true;
    }
    return false;
}

}  // namespace

bool file_exists(const PrintTargets& targets, const char* name) {
    if (targets.memory != nullptr) return made_in_memory(*targets.memory, name);
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool create_output_file(PrintStream& s, const PrintTargets& targets, const char* name) {
    if (name[0] == '\0') return false;
    s.to_file = true;
    s.buffered = 0;
    s.error_pending = false;
    if (MemoryPrint* m = targets.memory) {
        if (!made_in_memory(*m, name) && m->name_count < MemoryPrint::names_capacity) {
            std::strncpy(m->names[m->name_count], name, file_name_capacity);
            ++m->name_count;
        }
        s.memory = m;
        return true;
    }
    s.fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return s.fd >= 0;
}

}  // namespace pellix
