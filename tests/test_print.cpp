// The print stream's bytes and jobs into memory, on every platform.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "print/print_dialog.h"
#include "print/print_stream.h"
#include "tests/print_bytes.h"
#include "tests/support/viewer_fixture.h"

namespace pellix::test {
namespace {

TEST(PrintStream, StatusByteReadiness) {
    struct Case {
        std::uint8_t pc_status;
        bool ready;
    } const cases[] = {{0x90, true},  {0xD0, true},  {0x97, true}, {0x10, false},
                       {0xB0, false}, {0x98, false}, {0x80, false}};
    for (const Case& c : cases)
        EXPECT_EQ(status_means_ready(c.pc_status), c.ready) << int(c.pc_status);
    // The port register has the error and acknowledge lines inverted:
    // not busy, selected, no error (0x80 | 0x10 | 0x08) is a ready printer.
    EXPECT_EQ(pc_printer_status(0x98, true), 0xD0);
    EXPECT_TRUE(status_means_ready(pc_printer_status(0x98, true)));
    EXPECT_FALSE(status_means_ready(pc_printer_status(0x90, true)));  // error line low
    EXPECT_FALSE(status_means_ready(pc_printer_status(0x18, true)));  // busy
    EXPECT_FALSE(status_means_ready(pc_printer_status(0xB8, true)));  // out of paper
    EXPECT_TRUE(status_means_ready(pc_printer_status(0x18, false)));  // USB: no busy line
}

std::string printed_into(const MemoryPrint& m) {
    return std::string(reinterpret_cast<const char*>(m.bytes), m.size);
}

TEST(PrintStream, HeaderAndPageLengthBytes) {
    auto memory = std::make_unique<MemoryPrint>();
    PrintTargets targets;
    targets.memory = memory.get();
    auto s = std::make_unique<PrintStream>();
    ASSERT_TRUE(create_output_file(*s, targets, "OUTFILE"));
    print_page_header(*s, 7);
    print_page_header(*s, 12);
    print_char(*s, 13);
    EXPECT_FALSE(s->write_failed);
    EXPECT_TRUE(close_stream(*s));
    const std::string out = printed_into(*memory);
    std::string want = std::string(72, ' ') + "7.";
    for (int i = 0; i < 6; ++i)
        want += "\r\n";
    want += std::string(71, ' ') + "12.";
    for (int i = 0; i < 6; ++i)
        want += "\r\n";
    want += "\r\n";
    EXPECT_EQ(out, want);
}

// Tests and fuzzers print into memory: the printer and the files a run makes
// are one buffer, a file made once exists for the next job, and the room
// left behaves as a disk that fills up.
TEST(PrintIntoMemory, PrinterAndFilesWithoutTheFileSystem) {
    auto memory = std::make_unique<MemoryPrint>();
    auto run = std::make_unique<ViewerRun>();
    run->print_memory = memory.get();
    run->load(DocumentSpec{"fT\nx\n"});
    // A running job swallows the keys typed ahead: each job's keys come later.
    run->start("p p s n <Pause> p f s n a <Enter> <Pause> p f s n a <Enter> y");
    std::string want = job_start + header(1) + "x\r\n";
    for (int i = 2; i <= 60; ++i)
        want += "\r\n";
    want += "x\r\nx\r\n";  // the file "a", then again after the overwrite question
    EXPECT_EQ(printed_into(*memory), want);
    EXPECT_EQ(memory->name_count, 1);
    EXPECT_EQ(run->row(25).substr(0, 17), " End    <P>rint, ");

    memory->size = 0;
    memory->room = 2;
    run->start("p f s n b <Enter>");
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 18), "Out of disk space ");
    EXPECT_EQ(printed_into(*memory), "x\r");

    memory->printer_ready = false;
    run->start("p p s");
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 24), "   PRINTER NOT READY    ");
}

// A sink may take part of what it is given, or nothing for a while, or fail
// partway; the stream keeps the rest in order and the job waits for it with
// the keyboard watched. Each case is held against the same job run into a
// sink that takes everything.
TEST(PrintIntoMemory, BusyFullAndRefusingSinks) {
    struct Case {
        const char* name;
        const char* keys;
        std::size_t room, taken_per_write;
        std::size_t printed;  // of the whole job's bytes; 0: all of them
        const char* row25;
    } const cases[] = {
        {"a busy printer gets the whole job in order", "p p w <Enter> n n", MemoryPrint::capacity,
         3, 0, " More.. <P>rint, "},
        {"a printer that takes nothing is left with Esc", "p p w <Enter> n n <Ms:2000> <Esc>",
         MemoryPrint::capacity, 0, 0, " More.. <P>rint, "},
        {"a disk full halfway through a file", "p f w n a <Enter>", 5000, MemoryPrint::capacity,
         5000, "Out of disk space"},
        {"a disk full while a busy file waits", "p f w n a <Enter>", 5000, 7, 5000,
         "Out of disk space"},
    };
    const std::string text = "fT\n" + numbered_lines(900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = std::make_unique<MemoryPrint>();
        auto reference = std::make_unique<ViewerRun>();
        reference->print_memory = whole.get();
        reference->load(DocumentSpec{text});
        reference->start(c.keys);
        ASSERT_GT(whole->size, 8000u);

        auto memory = std::make_unique<MemoryPrint>();
        memory->room = c.room;
        memory->taken_per_write = c.taken_per_write;
        auto run = std::make_unique<ViewerRun>();
        run->print_memory = memory.get();
        run->load(DocumentSpec{text});
        run->start(c.keys);
        const std::string want = c.taken_per_write == 0 ? std::string()
                                 : c.printed == 0       ? printed_into(*whole)
                                                        : printed_into(*whole).substr(0, c.printed);
        EXPECT_EQ(printed_into(*memory), want);
        EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
        const std::string row = c.row25[0] == ' ' ? run->row(25) : headless_row_at_last_delay(25);
        EXPECT_EQ(row.substr(0, std::strlen(c.row25)), c.row25);
    }
}

}  // namespace
}  // namespace pellix::test
