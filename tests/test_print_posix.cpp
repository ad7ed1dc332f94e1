// Print jobs through the POSIX sink: the printer a file, a device, a FIFO or
// a spooler command, and the files a job makes or is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "print/print_dialog.h"
#include "print/print_stream.h"
#include "tests/print_bytes.h"
#include "tests/support/viewer_fixture.h"

namespace pellix::test {
namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every test works in a fresh folder, with the printer a file in it.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pellix-print-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(getcwd(old_cwd, sizeof old_cwd), old_cwd);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::ofstream(dir + "/printer").close();
        setenv("PELLIX_PRINTER", (dir + "/printer").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PELLIX_PRINTER");
        EXPECT_EQ(chdir(old_cwd), 0);
        EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    }
    std::string printed() const { return read_all(dir + "/printer"); }

    std::string dir;
    char old_cwd[4096];
};

TEST_F(PrintTest, WholeDocumentOnThePrinter) {
    const auto run =
        run_document(DocumentSpec{"pTitle\n" + numbered_lines(100)}, "p w <Enter> n n");
    const std::string expected = job_start + header(1) + lines(1, 54) + "\f" + header(2) +
                                 lines(55, 100) + std::string(14 * 2, ' ');
    std::string want = expected.substr(0, expected.size() - 28);
    for (int i = 0; i < 14; ++i)
        want += "\r\n";
    EXPECT_EQ(printed(), want);
    EXPECT_EQ(run->row(25).substr(0, 17), " More.. <P>rint, ");  // the command bar is back
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
}

TEST_F(PrintTest, PauseAnsweredNoStopsBeforeThePageHeader) {
    run_document(DocumentSpec{"pTitle\n" + numbered_lines(100)}, "p w <Enter> y n <Pause> n");
    EXPECT_EQ(printed(), job_start + header(1) + lines(1, 54) + "\f");
}

TEST_F(PrintTest, PauseAnsweredYesGoesOn) {
    const auto run =
        run_document(DocumentSpec{"pTitle\n" + numbered_lines(60)}, "p w <Enter> y n <Pause> y");
    std::string want = job_start + header(1) + lines(1, 54) + "\f" + header(2) + lines(55, 60);
    for (int i = 7; i <= 60; ++i)
        want += "\r\n";
    EXPECT_EQ(printed(), want);
}

TEST_F(PrintTest, ScreenOnlyPrintsTheVisibleLines) {
    // Top line 31: PgDn to 23, then eight lines down.
    run_document(DocumentSpec{"pTitle\n" + numbered_lines(100)},
                 "<PgDn> <Down> <Down> <Down> <Down> <Down> <Down> <Down> <Down> p s n");
    std::string want = job_start + header(1) + lines(31, 53);
    for (int i = 24; i <= 60; ++i)
        want += "\r\n";
    EXPECT_EQ(printed(), want);
}

TEST_F(PrintTest, ScreenOnlyPastTheLastLineEndsAtTheText) {
    run_document(DocumentSpec{"pTitle\n1{link 40}\n" + numbered_lines(40) + "tail"}, "1 p s n");
    const std::string out = printed();
    EXPECT_NE(out.find("Line 39\r\nLine 40\r\ntail"), std::string::npos);
    EXPECT_EQ(out.find(' ', out.find("tail")), std::string::npos);  // no fill byte after it
}

TEST_F(PrintTest, EpsonCodesForStyleCodes) {
    const std::string text = "pT\n{u}a{/u}{b}b{/b}{i}c{/i}\tz\n";
    run_document(DocumentSpec{text}, "p s y");
    const std::string body =
        "\x1b-\x01"
        "a"
        "\x1b-" +
        std::string(1, '\0') +
        "\x1b"
        "Eb\x1b"
        "F\x1b"
        "4c\x1b"
        "5" +
        std::string(8, ' ') + "z\r\n";
    EXPECT_EQ(printed().substr(job_start.size() + header(1).size(), body.size()), body);

    std::ofstream(dir + "/printer", std::ios::trunc).close();
    run_document(DocumentSpec{text}, "p s n");
    const std::string plain = "abc" + std::string(8, ' ') + "z\r\n";
    EXPECT_EQ(printed().substr(job_start.size() + header(1).size(), plain.size()), plain);
}

TEST_F(PrintTest, LinksNeverReachTheOutput) {
    run_document(DocumentSpec{"pT\nsee 3{link 12} and{byte 15}{b}77x\n"}, "p s y");
    const std::string body = printed().substr(job_start.size() + header(1).size());
    // The marker and its digits are left out; a style code behind it is
    // printed, and the digits behind that are left out too.
    EXPECT_EQ(body.substr(0, 14),
              "see 3 and\x1b"
              "Ex\r\n");
}

TEST_F(PrintTest, FileJobsWithAndWithoutStyleBytes) {
    const std::string text = "fT\nA{b}bold{/b}\tB{link 7}\nlast\n";
    run_document(DocumentSpec{text}, "p f w y o u t . t x t <Enter>");
    EXPECT_EQ(read_all(dir + "/out.txt"),
              "A\x06"
              "bold\x05" +
                  std::string(8, ' ') + "B\r\nlast\r\n");
    EXPECT_EQ(printed(), "");  // nothing went to the printer

    const auto run = run_document(DocumentSpec{text}, "p f w n o u t . t x t <Enter> y");
    EXPECT_EQ(read_all(dir + "/out.txt"), "Abold" + std::string(8, ' ') + "B\r\nlast\r\n");
    EXPECT_TRUE(run->viewer.search.entry_accepted);
}

TEST_F(PrintTest, FileNameDefaultsToOutfile) {
    run_document(DocumentSpec{"fT\nx\n"}, "p f s n <Enter>");
    EXPECT_EQ(read_all(dir + "/OUTFILE"), "x\r\n");
}

TEST_F(PrintTest, OverwriteAnsweredNoLeavesTheFile) {
    std::ofstream(dir + "/out.txt") << "keep me";
    run_document(DocumentSpec{"fT\nnew text\n"}, "p f w n o u t . t x t <Enter> n");
    EXPECT_EQ(read_all(dir + "/out.txt"), "keep me");
}

TEST_F(PrintTest, FilesThatCannotBeCreated) {
    const char* keys[] = {"p f w n n o / x <Enter>", "p f w n . <Enter> y",
                          "p f w n <Del> <Del> <Del> <Del> <Del> <Del> <Del> <Enter>"};
    for (const char* k : keys) {
        SCOPED_TRACE(k);
        const auto run = run_document(DocumentSpec{"fT\nx\n"}, k);
        EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 15), "File not found ");
        EXPECT_EQ(headless_stats().bells, 0u);
    }
}

TEST_F(PrintTest, FullDiskRingsAndSaysSo) {
    const auto run = run_document(DocumentSpec{"fT\n" + numbered_lines(10)},
                                  "p f w n / d e v / f u l l <Enter> y");
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 18), "Out of disk space ");
    // A long job fails in its middle, at the first buffer that cannot be written.
    const auto big = run_document(DocumentSpec{"fT\n" + numbered_lines(900)},
                                  "p f w n / d e v / f u l l <Enter> y");
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(headless_stats().clock_ms, 2000u);
}

TEST_F(PrintTest, PageLengthEntry) {
    struct Case {
        const char* keys;   // after "p w"
        const char* field;  // the field when the keys run out, or "" when accepted
        int page_length;
    } const cases[] = {
        {"1 2 <Enter>", "12   ", 12},        {"2 0 0 <Enter>", "200  ", 200},
        {"a b c <Enter>", "66   ", 66},      {"<BS> <BS> <Enter>", "66   ", 66},
        {"3 0 0 <Enter>", "66   ", 66},  // does not fit in 8 bits: refused, not wrapped
        {"- 5 <Enter>", "66   ", 66},        {"1 3 <Enter>", "", 13},
        {"1 9 9 <Enter>", "", 199},          {"<Space> + 2 0 <Enter>", "", 20},
        {"1 2 <Enter> 4 0 <Enter>", "", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto run =
            run_document(DocumentSpec{"pT\n" + numbered_lines(30)}, std::string("p w ") + c.keys);
        EXPECT_EQ(run->view().page_length, c.page_length);
        if (c.field[0] != '\0') {
            EXPECT_EQ(run->row(25).substr(0, 28), std::string("Printing page length:  ") + c.field);
        } else {
            EXPECT_EQ(run->row(25).substr(0, 30), "Pause after each page ? (Y/N) ");
        }
    }
}

TEST_F(PrintTest, RejectedLengthKeptAfterEsc) {
    const auto run =
        run_document(DocumentSpec{"pT\n" + numbered_lines(30)}, "p w 5 <Enter> <Esc> p s n");
    EXPECT_EQ(run->view().page_length, 5);
    const std::string out = printed();
    EXPECT_EQ(out.substr(0, 3),
              "\x1b"
              "C\x05");
    EXPECT_EQ(out.find('\f'), std::string::npos);
    EXPECT_FALSE(run->viewer.search.entry_accepted);
}

TEST_F(PrintTest, CancelledEntriesStopRepeat) {
    // A find, then a file-name entry cancelled: R does nothing.
    const auto run = run_document(DocumentSpec{"fT\n" + numbered_lines(40)},
                                  "f L i n e <Space> 3 0 <Enter> p f w n <Esc> <Home> r");
    EXPECT_EQ(run->view().bottom_line, 23);
}

TEST_F(PrintTest, PromptsAndTheirKeys) {
    struct Case {
        const char* text;
        const char* keys;
        const char* row25;
    } const cases[] = {
        {"fT\nx\n", "p", "Send to <P>rinter or <F>ile ? "},
        {"fT\nx\n", "p x <Enter> 1", "Send to <P>rinter or <F>ile ? "},
        {"pT\nx\n", "p", "<S>creen only or <W>hole manuscript ? "},
        {"fT\nx\n", "p <Down>", "<S>creen only or <W>hole manuscript ? "},  // scan code 80 is 'P'
        {"fT\nx\n", "p f w", "Send special style characters to file ? (Y/N) "},
        {"fT\nx\n", "p f w n", "Send to file: OUTFILE"},
        {"pT\nx\n", "p s", "Send standard Epson printer codes ? (Y/N) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto run = run_document(DocumentSpec{c.text}, c.keys);
        EXPECT_EQ(run->row(25).substr(0, std::string(c.row25).size()), c.row25);
        EXPECT_EQ(run->attr_at(1, 25), 0x1E);
    }
}

TEST_F(PrintTest, EscEndsTheDialogAndNoPermissionMeansNothing) {
    const char* keys[] = {"p <Esc>", "p f <Esc>"};
    for (const char* k : keys) {
        const auto run = run_document(DocumentSpec{"fT\nx\n"}, k);
        EXPECT_EQ(run->row(25).substr(0, 17), " End    <P>rint, ");
        EXPECT_EQ(printed(), "");
    }
    const auto none = run_document(DocumentSpec{"#T\nx\n"}, "p");
    EXPECT_EQ(none->row(25).substr(0, 17), " End             ");
}

TEST_F(PrintTest, EscStopsARunningJob) {
    run_document(DocumentSpec{"pT\n" + numbered_lines(100)}, "p w <Enter> n n <Polls:50> <Esc>");
    const std::string out = printed();
    const std::string start = job_start + header(1);
    ASSERT_GE(out.size(), start.size());
    EXPECT_EQ(out.substr(0, start.size()), start);
    // 50 document bytes (lines 1 to 7 and an L), each CR written as CR LF.
    EXPECT_EQ(out.size(), start.size() + 50 + 7);
}

TEST_F(PrintTest, PrinterNotReady) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const char* targets[] = {"fifo", "/nonexistent-dir/printer"};
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        setenv("PELLIX_PRINTER", target, 1);
        const auto run = run_document(DocumentSpec{"pT\nx\n"}, "p s");
        EXPECT_EQ(headless_stats().bells, 1u);
        EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 24), "   PRINTER NOT READY    ");
    }
}

TEST_F(PrintTest, SpoolerCommands) {
    setenv("PELLIX_PRINTER", "|cat > spooled", 1);
    run_document(DocumentSpec{"pT\nhello\n"}, "p s n");
    std::string want = job_start + header(1) + "hello\r\n";
    for (int i = 2; i <= 60; ++i)
        want += "\r\n";
    EXPECT_EQ(read_all(dir + "/spooled"), want);

    // A command that quits at once: the job goes on and the viewer lives.
    setenv("PELLIX_PRINTER", "|true", 1);
    const auto run = run_document(DocumentSpec{"pT\n" + numbered_lines(900)}, "p w <Enter> n n");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(run->row(25).substr(0, 17), " More.. <P>rint, ");
}

// A spooler that fails has lost the job: the bell and how it ended, on row 25
// after the job. One whose program is not there is a printer that is not
// ready, found before the job starts.
TEST_F(PrintTest, SpoolerCommandsThatFailAreTold) {
    // A PATH of this test's own: a spooler script, and a file that is no program.
    ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0755), 0);
    std::ofstream(dir + "/bin/spool") << "#!/bin/sh\ncat > spooled\n";
    ASSERT_EQ(chmod((dir + "/bin/spool").c_str(), 0755), 0);
    std::ofstream(dir + "/bin/notes") << "not a program\n";
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir + "/bin:/usr/bin:/bin").c_str(), 1);
    const std::string not_ready = "   PRINTER NOT READY    ";
    struct Case {
        const char* command;
        std::string row25;  // at the last message; empty: none, and no bell
    } const cases[] = {
        {"|spool", ""},
        {"|LC_ALL=C exec spool -o raw", ""},
        {"|cat >/dev/null", ""},
        {"|false", "   PRINTER COMMAND FAILED (exit 1)    "},
        {"|cat >/dev/null; exit 3", "   PRINTER COMMAND FAILED (exit 3)    "},
        {"|kill -9 $$", "   PRINTER COMMAND FAILED (signal 9)    "},
        {"|no-such-spooler -o raw", not_ready},
        {"|LC_ALL=C exec no-such-spooler", not_ready},
        {"|/nonexistent/lp -o raw", not_ready},
        {"|notes", not_ready},
        {"|bin", not_ready},  // a folder
        // Quoted: the shell's own search decides, and its exit status tells.
        {"|'no-such-spooler'", "   PRINTER COMMAND FAILED (exit 127)    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        setenv("PELLIX_PRINTER", c.command, 1);
        const auto run = run_document(DocumentSpec{"pT\nhello\n"}, "p s n");
        EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
        if (c.row25.empty()) {
            EXPECT_EQ(headless_stats().bells, 0u);
            EXPECT_EQ(run->row(25).substr(0, 17), " End    <P>rint, ");
        } else {
            EXPECT_EQ(headless_stats().bells, 1u);
            EXPECT_EQ(headless_row_at_last_delay(25).substr(0, c.row25.size()), c.row25);
        }
    }
    setenv("PATH", old_path.c_str(), 1);
    // The spooler of the test's PATH got the jobs.
    EXPECT_NE(read_all(dir + "/spooled").find("hello\r\n"), std::string::npos);
}

// A spooler that cannot be started when the job begins (here: no file
// descriptor left for its pipe) loses no job in silence either.
TEST_F(PrintTest, ASpoolerThatCannotStartIsNotReady) {
    setenv("PELLIX_PRINTER", "|cat > spooled", 1);
    const int next_fd = dup(0);
    ASSERT_GE(next_fd, 0);
    close(next_fd);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
    rlimit limit = old_limit;
    limit.rlim_cur = static_cast<rlim_t>(next_fd);  // no descriptor can be opened
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto run = run_document(DocumentSpec{"pT\nhello\n"}, "p s n");
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old_limit), 0);
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 24), "   PRINTER NOT READY    ");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
}

// Whatever the target does, the job never hangs the viewer: Esc ends every
// wait, and a spooler command the job started is ended with it.
TEST_F(PrintTest, EscEndsTheWaitForASpoolerAndTheSpooler) {
    setenv("PELLIX_PRINTER", "|echo $$ > pid.new && mv pid.new pid; exec sleep 31", 1);
    const auto run = run_document(DocumentSpec{"pT\nx\n"}, "p s n <Ms:5000> <Esc>");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(run->row(25).substr(0, 17), " End    <P>rint, ");
    const std::string pid = read_all(dir + "/pid");
    ASSERT_FALSE(pid.empty()) << "the spooler did not start";
    errno = 0;
    EXPECT_EQ(kill(static_cast<pid_t>(std::strtol(pid.c_str(), nullptr, 10)), 0), -1);
    EXPECT_EQ(errno, ESRCH);  // ended and reaped
}

TEST_F(PrintTest, EscEndsTheWaitForAFifoNobodyReads) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int pipe_size = fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GT(pipe_size, 0);
    setenv("PELLIX_PRINTER", fifo.c_str(), 1);
    const auto run =
        run_document(DocumentSpec{"pT\n" + numbered_lines(900)}, "p w <Enter> n n <Ms:500> <Esc>");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
    EXPECT_EQ(run->row(25).substr(0, 17), " More.. <P>rint, ");
    // The reader got what the FIFO holds, from the start of the job.
    char got[8192];
    const ssize_t n = read(reader, got, sizeof got);
    close(reader);
    EXPECT_EQ(n, pipe_size);
    EXPECT_EQ(std::string(got, 3), job_start);
}

TEST_F(PrintTest, AFifoAsTheFileNameIsNoFileWithoutAReader) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    const auto run = run_document(DocumentSpec{"fT\nx\n"}, "p f w n f i f o <Enter> y");
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 15), "File not found ");
    EXPECT_EQ(run->result.end, RunEnd::keys_exhausted);
}

TEST_F(PrintTest, AMissingPrinterUnderDevIsNotReadyAndNeverMade) {
    const char* printer = "/dev/pellix-test-no-such-printer";
    setenv("PELLIX_PRINTER", printer, 1);
    run_document(DocumentSpec{"pT\nx\n"}, "p s");
    EXPECT_EQ(headless_stats().bells, 1u);
    EXPECT_EQ(headless_row_at_last_delay(25).substr(0, 24), "   PRINTER NOT READY    ");
    struct stat st {};
    EXPECT_NE(stat(printer, &st), 0) << "a file was made under /dev";
    unlink(printer);
}

}  // namespace
}  // namespace pellix::test
