// pellix: makes standalone viewer programs from document sources, and looks
// into the ones that exist. No compiler is involved: a viewer program (the
// engine) is copied with its document image replaced in place.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/extract_source.h"
#include "tools/image_info.h"
#include "tools/program_file.h"
#include "tools/source_review.h"
#include "tools/web_program.h"

namespace {

constexpr int exit_ok = 0, exit_problems = 1, exit_usage = 2;

constexpr const char* help_text =
    "usage: pellix COMMAND ARGUMENTS\n"
    "\n"
    "Makes standalone viewer programs from document sources, without a compiler.\n"
    "\n"
    "  pellix build SOURCE -o PROGRAM [--engine FILE] [--strict]\n"
    "        check SOURCE, then write PROGRAM: a copy of the engine carrying the document\n"
    "  pellix build --web SOURCE -o PAGE.html [--engine FILE] [--strict]\n"
    "        the same as one web page: a copy of the web engine page carrying the document\n"
    "  pellix check SOURCE [--strict]\n"
    "        report every problem of SOURCE with its line and column\n"
    "  pellix extract PROGRAM [-o SOURCE]\n"
    "        write the document of a viewer program back out as a source\n"
    "  pellix info PROGRAM\n"
    "        show the figures of a viewer program's document\n"
    "\n"
    "  -o FILE        the file to write (extract writes to standard output without it)\n"
    "  --engine FILE  the viewer program to copy; by default pellix-engine beside pellix\n"
    "                 (with --web, the page pellix-engine.html beside pellix)\n"
    "  --strict       warnings count as errors\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done, 1 problems found, 2 wrong usage.\n";

struct Arguments {
    std::string command;
    std::vector<std::string> files;
    std::string output;
    std::string engine;
    bool strict = false;
    bool web = false;  // build a web page
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "pellix: error: %s\nTry 'pellix --help'.\n", message.c_str());
    return exit_usage;
}

int file_error(const std::string& path, const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", path.c_str(), message.c_str());
    return exit_problems;
}

// Parses argv into a; returns -1 when the command should run, else an exit status.
int parse_arguments(int argc, char** argv, Arguments& a) {
    if (argc < 2) return usage_error("no command given");
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help" || first == "help") {
        std::fputs(help_text, stdout);
        return exit_ok;
    }
    if (first == "--version") {
        std::printf("pellix %s\n", PELLIX_VERSION);
        return exit_ok;
    }
    a.command = first;
    if (a.command != "build" && a.command != "check" && a.command != "extract" &&
        a.command != "info") {
        return usage_error("unknown command '" + a.command + "'");
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(help_text, stdout);
            return exit_ok;
        } else if (arg == "-o") {
            if (!value(a.output)) return usage_error("-o needs a file name");
        } else if (arg == "--engine") {
            if (!value(a.engine)) return usage_error("--engine needs a file name");
        } else if (arg.starts_with("--engine=")) {
            a.engine = arg.substr(9);
        } else if (arg == "--strict") {
            a.strict = true;
        } else if (arg == "--web") {
            a.web = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + std::string(arg) + "'");
        } else {
            a.files.emplace_back(arg);
        }
    }
    const bool builds = a.command == "build", checks = builds || a.command == "check";
    if (a.files.size() != 1) {
        return usage_error(std::string("'") + a.command + "' takes one " +
                           (checks ? "source" : "program") + " file");
    }
    if (builds && a.output.empty()) return usage_error("'build' needs -o PROGRAM");
    if (!builds && !a.engine.empty()) return usage_error("--engine is for 'build' only");
    if (!builds && a.web) return usage_error("--web is for 'build' only");
    if (!checks && a.strict) return usage_error("--strict is for 'build' and 'check' only");
    if ((a.command == "check" || a.command == "info") && !a.output.empty())
        return usage_error("'" + a.command + "' writes nothing; -o is not for it");
    std::error_code ec;
    if (!a.output.empty() && std::filesystem::equivalent(a.files[0], a.output, ec))
        return usage_error("-o names the input file '" + a.files[0] + "' itself");
    return -1;
}

// pellix-engine (or the web engine page) in the folder of this program.
std::string default_engine(std::string& error, const char* name = "pellix-engine") {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the folder of pellix (" + ec.message() + "); name one with --engine";
        return {};
    }
    return (self.parent_path() / name).string();
}

// Prints the diagnostics; true when they allow going on.
bool report(const std::string& source, const std::vector<pellix::SourceDiagnostic>& diagnostics,
            bool strict) {
    std::fputs(pellix::format_diagnostics(source, diagnostics).c_str(), stderr);
    const bool errors = pellix::has_errors(diagnostics);
    const bool warnings = !diagnostics.empty() && !errors;
    if (strict && warnings) std::fprintf(stderr, "pellix: warnings count as errors (--strict)\n");
    return !errors && !(strict && warnings);
}

// A program file and where its one image lies in it.
struct Program {
    std::string bytes;
    std::size_t image_offset = 0;
    bool web_page = false;  // bytes are the page's engine, not the file
};

bool load_program(const std::string& path, Program& program) {
    std::string error;
    std::string file;
    // A web page's image lies in its engine.
    if (!pellix::read_file(path, file, error) ||
        !pellix::viewer_bytes(file, program.bytes, error) ||
        !pellix::find_the_image(program.bytes, program.image_offset, error)) {
        file_error(path, error);
        return false;
    }
    program.web_page = pellix::is_web_page(file);
    return true;
}

int write_output(const std::string& path, std::string_view bytes, bool executable) {
    std::string error;
    if (!pellix::write_file_atomically(path, bytes, executable, error))
        return file_error(path, error);
    return exit_ok;
}

int check_command(const Arguments& a, pellix::DocumentImage& image) {
    const std::string& source_path = a.files[0];
    std::string source, error;
    if (!pellix::read_file(source_path, source, error)) return file_error(source_path, error);
    std::vector<pellix::SourceDiagnostic> diagnostics;
    pellix::check_source(source, image, diagnostics);
    return report(source_path, diagnostics, a.strict) ? exit_ok : exit_problems;
}

int build_command(const Arguments& a) {
    auto image = std::make_unique<pellix::DocumentImage>();
    if (const int status = check_command(a, *image); status != exit_ok) return status;
    std::string error;
    const char* engine_name = a.web ? "pellix-engine.html" : "pellix-engine";
    const std::string engine = a.engine.empty() ? default_engine(error, engine_name) : a.engine;
    std::error_code ec;
    if (a.engine.empty() && (engine.empty() || !std::filesystem::exists(engine, ec))) {
        if (error.empty())
            error = "no engine beside pellix (" + engine +
                    "); name a viewer "
                    "program with --engine";
        std::fprintf(stderr, "pellix: error: %s\n", error.c_str());
        return exit_problems;
    }
    if (a.web) {
        std::string engine_page, page;
        if (!pellix::read_file(engine, engine_page, error) ||
            !pellix::build_web_page(engine_page, *image, page, error))
            return file_error(engine, error);
        return write_output(a.output, page, false);
    }
    Program program;
    if (!load_program(engine, program)) return exit_problems;
    pellix::replace_image(program.bytes, program.image_offset, *image);
    return write_output(a.output, program.bytes, true);
}

int extract_command(const Arguments& a) {
    Program program;
    if (!load_program(a.files[0], program)) return exit_problems;
    const std::string name = std::filesystem::path(a.files[0]).filename().string();
    const std::string source = pellix::extract_source(
        pellix::image_at(program.bytes, program.image_offset), "Extracted from " + name);
    if (a.output.empty()) {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return std::fflush(stdout) == 0 ? exit_ok : exit_problems;
    }
    return write_output(a.output, source, false);
}

int info_command(const Arguments& a) {
    Program program;
    if (!load_program(a.files[0], program)) return exit_problems;
    std::printf("image       at byte %zu of %s%s\n", program.image_offset,
                program.web_page ? "the engine in " : "", a.files[0].c_str());
    const std::string text = pellix::describe_figures(
        pellix::figures_of(pellix::image_at(program.bytes, program.image_offset)));
    std::fputs(text.c_str(), stdout);
    return exit_ok;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments a;
    if (const int status = parse_arguments(argc, argv, a); status >= 0) return status;
    if (a.command == "build") return build_command(a);
    if (a.command == "extract") return extract_command(a);
    if (a.command == "info") return info_command(a);
    auto image = std::make_unique<pellix::DocumentImage>();
    return check_command(a, *image);
}
