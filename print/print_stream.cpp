#include "print/print_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/text.h"

namespace pellix {

namespace {

// Hands the target what it takes now, never waiting: a busy printer, a full
// FIFO or a spooler that does not read leaves the rest in the buffer, and the
// job waits for it where it can also watch the keyboard.
void take_what_fits(PrintStream& s) {
    std::size_t done = 0;
    if (s.memory != nullptr) {
        MemoryPrint& m = *s.memory;
        const std::size_t fits = m.size < m.room ? m.room - m.size : 0;
        done = s.buffered < fits ? s.buffered : fits;
        std::memcpy(m.bytes + m.size, s.buffer, done);
        m.size += done;
        if (done < s.buffered) s.error_pending = true;  // the disk is full
    } else {
        while (done < s.buffered) {
            const ssize_t w = ::write(s.fd, s.buffer + done, s.buffered - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
            } else if (w < 0 && errno == EINTR) {
                continue;
            } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                s.error_pending = true;
                break;
            }
        }
    }
    if (s.error_pending) done = s.buffered;  // what failed is dropped
    std::memmove(s.buffer, s.buffer + done, s.buffered - done);
    s.buffered -= done;
}

bool is_open(const PrintStream& s) {
    return s.fd >= 0 || s.memory != nullptr;
}

// After an error, writes are dropped until the next check reports it.
void put(PrintStream& s, const std::uint8_t* bytes, std::size_t n) {
    if (s.error_pending) return;
    if (!is_open(s)) {
        s.error_pending = true;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (s.buffered == PrintStream::buffer_capacity) {
            take_what_fits(s);
            // The job empties a blocked buffer before it prints more, so a
            // full one that the target still refuses is a lost write.
            if (s.buffered == PrintStream::buffer_capacity) s.error_pending = true;
            if (s.error_pending) return;
        }
        s.buffer[s.buffered++] = bytes[i];
    }
    // Printer output reaches the device at every write; a file's at the end.
    if (!s.to_file) take_what_fits(s);
}

}  // namespace

void write_page_length(PrintStream& s, std::uint8_t page_length) {
    for (std::uint8_t b : {std::uint8_t{27}, page_length_command, page_length})
        write_byte(s, b);
}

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

bool stream_holds_bytes(const PrintStream& s) {
    return s.buffered > 0 && !s.error_pending;
}

bool stream_waits(const PrintStream& s) {
    return stream_holds_bytes(s) && (!s.to_file || s.buffered == PrintStream::buffer_capacity);
}

void push_out(PrintStream& s) {
    if (is_open(s) && !s.error_pending) take_what_fits(s);
}

bool close_stream(PrintStream& s) {
    push_out(s);
    bool ok = !s.error_pending && s.buffered == 0;
    if (s.fd >= 0 && ::close(s.fd) != 0 && errno != EINTR) ok = false;
    if (s.memory != nullptr && s.memory->job_closed != nullptr)
        s.memory->job_closed(*s.memory, s.memory->job_context);
    s.fd = -1;
    s.memory = nullptr;
    s.buffered = 0;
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
        m->job_to_file = true;
        std::strncpy(m->job_name, name, file_name_capacity);
        m->job_name[file_name_capacity] = '\0';
        s.memory = m;
        return true;
    }
    // Never waits: a FIFO nobody reads fails to open at once, and writes to
    // one that is read wait in the job, which watches the keyboard.
    s.fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    return s.fd >= 0;
}

}  // namespace pellix
