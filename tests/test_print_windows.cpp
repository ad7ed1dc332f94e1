// Print jobs through the Windows sink: a device that stalls, and a printer
// file that each job is appended to.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/print_bytes.h"
#include "tests/support/viewer_fixture.h"

namespace pellix::test {
namespace {

// A named pipe no one reads stands in for a printer that stops taking
// bytes: the job must still end on Esc, with what the pipe took first.
TEST(WindowsPrint, EscEndsTheWaitForADeviceThatStalls) {
    const std::string name =
        "\\\\.\\pipe\\pellix-stalled-printer-" + std::to_string(GetCurrentProcessId());
    const HANDLE reader = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_EQ(_putenv_s("PELLIX_PRINTER", name.c_str()), 0);
    const auto run =
        run_document(DocumentSpec{"pT\n" + numbered_lines(900)}, "p w <Enter> n n <Ms:500> <Esc>");
    _putenv_s("PELLIX_PRINTER", "");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(run->row(25).substr(0, 17), " More.. <P>rint, ");
    char got[16384];
    DWORD n = 0;
    ASSERT_TRUE(PeekNamedPipe(reader, nullptr, 0, nullptr, &n, nullptr));
    ASSERT_GT(n, 3u);
    ASSERT_TRUE(ReadFile(reader, got, sizeof got, &n, nullptr));
    CloseHandle(reader);
    EXPECT_EQ(std::string(got, 3), job_start);
    EXPECT_LT(n, 9000u) << "the whole job went out: the pipe did not stall";
}

TEST(WindowsPrint, JobsAreAppendedToThePrinterFile) {
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    const std::string printer =
        std::string(folder) + "pellix-printer-" + std::to_string(GetCurrentProcessId());
    std::ofstream(printer, std::ios::binary) << "before";
    ASSERT_EQ(_putenv_s("PELLIX_PRINTER", printer.c_str()), 0);
    run_document(DocumentSpec{"pT\nfirst\n"}, "p s n");
    run_document(DocumentSpec{"pT\nsecond\n"}, "p s n");
    _putenv_s("PELLIX_PRINTER", "");
    std::ifstream in(printer, std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    DeleteFileA(printer.c_str());
    const std::string first = job_start + header(1) + "first\r\n";
    const std::string second = job_start + header(1) + "second\r\n";
    ASSERT_EQ(out.substr(0, 6), "before");
    EXPECT_NE(out.find(first, 6), std::string::npos);
    EXPECT_NE(out.find(second, 6 + first.size()), std::string::npos);
}

}  // namespace
}  // namespace pellix::test
