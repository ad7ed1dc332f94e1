/*
 * Stands in for the printer and every file in one memory record. Opening records whether the job
 * goes to a file and under which name, and each write appends to a single byte store, limited by
 * the room left and a per-write pace.
 */
#include "print/sink_memory.h"

#include <cstring>

#include "print/print_sink.h"

namespace pellix {

bool memory_file_exists(const MemoryPrint& m, const char* name) {
    for (int i = 0; i < m.name_count; ++i) {
        if (std::strcmp(m.names[i], name) == 0) return true;
    }
    return false;
}

void memory_open_printer(PrintSink& sink, MemoryPrint& m) {
    m.job_to_file = false;
    sink.kind = SinkKind::memory;
    sink.memory = &m;
}

void memory_open_file(PrintSink& sink, MemoryPrint& m, const char* name) {
    // A name already listed, or a full name table, adds nothing; the job opens either way.
    if (!memory_file_exists(m, name) && m.name_count < MemoryPrint::names_capacity) {
        std::strncpy(m.names[m.name_count], name, file_name_capacity);
        ++m.name_count;
    }
    m.job_to_file = true;
    std::strncpy(m.job_name, name, file_name_capacity);
    // strncpy leaves no terminator when the name fills the capacity.
    m.job_name[file_name_capacity] = '\0';
    sink.kind = SinkKind::memory;
    sink.memory = &m;
}

SinkWrite memory_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n) {
    MemoryPrint& m = *sink.memory;
    const std::size_t end = m.room < MemoryPrint::capacity ? m.room : MemoryPrint::capacity;
    const std::size_t left = m.size < end ? end - m.size : 0;
    const std::size_t busy_limit = n < m.taken_per_write ? n : m.taken_per_write;
    // With room 100, size 98, taken_per_write 4 and n 10: left is 2, busy_limit 4, taken 2, so
    // failed is true, as for a full disk.
    const std::size_t taken = busy_limit < left ? busy_limit : left;
    std::memcpy(m.bytes + m.size, bytes, taken);
    m.size += taken;
    // Short of room is a full disk; short of the printer's pace, a wait.
    return SinkWrite{taken, taken < busy_limit};
}

}  // namespace pellix
