// Print output kept in memory: the sink of tests and fuzzers, which must
// leave the file system alone, and the store of the browser page's jobs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pellix {

struct PrintSink;
struct SinkWrite;

inline constexpr int file_name_capacity = 28;

// The printer and every file write into one buffer; bytes past `room` fail
// as on a full disk.
struct MemoryPrint {
    // Room for the longest job: 10,000 TABs to a file are 80,000 bytes.
    static constexpr std::size_t capacity = 1 << 17;
    std::uint8_t bytes[capacity];
    std::size_t size = 0;
    std::size_t room = capacity;
    bool printer_ready = true;
    // How much one write hands over, as a busy printer takes it; the job
    // waits for the rest. 0 is a printer that takes nothing.
    std::size_t taken_per_write = capacity;
    // The files made so far, so that the next job finds them there.
    static constexpr int names_capacity = 8;
    char names[names_capacity][file_name_capacity + 1] = {};
    int name_count = 0;
    // What the job now running writes to: the printer, or the file of that name.
    bool job_to_file = false;
    char job_name[file_name_capacity + 1] = {};
};

bool memory_file_exists(const MemoryPrint& m, const char* name);
// Both open the sink on m; a file's name is kept for the next job.
void memory_open_printer(PrintSink& sink, MemoryPrint& m);
void memory_open_file(PrintSink& sink, MemoryPrint& m, const char* name);
SinkWrite memory_sink_write(PrintSink& sink, const std::uint8_t* bytes, std::size_t n);

}  // namespace pellix
