// pellix: makes standalone viewer programs from document sources, and looks
// into the ones that exist. No compiler is involved: a viewer program (the
// engine) is copied with its document image replaced in place.
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/diagnostics.h"
#include "tools/extract_source.h"
#include "tools/image_info.h"
#include "tools/markdown_source.h"
#include "tools/program_file.h"
#include "tools/source_review.h"
#include "tools/targets.h"
#include "tools/web_program.h"

namespace {

// The three exit statuses the help text promises; every command returns one of them, and main only
// turns exit_ok into exit_problems when writing standard output or standard error failed.
constexpr int exit_ok = 0, exit_problems = 1, exit_usage = 2;
// Kept outside 0 to 2 so that run can tell "carry on" apart from every exit status parse_arguments
// may return.
constexpr int go_on = -1;  // parse_arguments: run the command

// Written to out, not straight to the terminal, so it reaches standard output through
// finish_output. It is shown for -h, --help or a bare "help" as the first argument.
constexpr const char* help_text =
    "usage: pellix COMMAND [OPTION]... FILE\n"
    "\n"
    "Makes standalone viewer programs from document sources, without a compiler.\n"
    "\n"
    "  pellix build SOURCE -o PROGRAM [--engine FILE] [--strict] [--fix-typography]\n"
    "                     [--from FORMAT] [--toc]\n"
    "        check SOURCE, then write PROGRAM: a copy of the engine carrying it\n"
    "  pellix build --web SOURCE -o PAGE.html [--engine FILE] [--strict]\n"
    "                     [--fix-typography]\n"
    "        the same as one web page: a copy of the engine page carrying it\n"
    "  pellix build --target NAME SOURCE -o PROGRAM, --target all SOURCE -o FOLDER\n"
    "        the same for another target; all: one viewer per installed engine\n"
    "  pellix targets\n"
    "        list the targets, whether each engine is installed, and where\n"
    "  pellix check SOURCE [--strict] [--fix-typography] [--from FORMAT] [--toc]\n"
    "        report every problem of SOURCE with its line and column\n"
    "  pellix extract PROGRAM [-o SOURCE]\n"
    "        write the document of a viewer program back out as a source\n"
    "  pellix info PROGRAM\n"
    "        show the figures of a viewer program's document\n"
    "\n"
    "A SOURCE named .md or .markdown is read as Markdown, any other in pellix's own\n"
    "format; --from markdown or --from pellix says which. A SOURCE of - is standard\n"
    "input; extract writes to standard output without -o or with -o -.\n"
    "'pellix COMMAND --help' or 'pellix help COMMAND' shows the options of one\n"
    "command.\n"
    "\n"
    "  -h, --help     show this help\n"
    "  --version      show the version and the engines found\n"
    "\n"
    "Exit status: 0 done, 1 problems found, 2 wrong usage.\n";

// One entry per command: name is matched against argv[1] by command_named, and usage is what both
// "COMMAND --help" and "help COMMAND" print.
struct Command {
    std::string_view name;
    const char* usage;
    // What the command does, which decides the options it takes besides
    // --help: -o for writers, --engine and --web for build, --strict and
    // --fix-typography for readers of a source.
    bool writes, builds, reads_source, takes_file;
};

// The flags of each entry decide which options parse_arguments accepts. build has all four set;
// targets has none; check reads a source and takes a file; extract writes and takes a file; info
// only takes a file. So -o is accepted by build and extract only, and --strict by build and check
// only.
constexpr Command commands[] = {
    {"build",
     "usage: pellix build SOURCE -o PROGRAM [--web] [--engine FILE] [--strict]\n"
     "                    [--fix-typography] [--from FORMAT] [--toc]\n"
     "\n"
     "Checks SOURCE (- for standard input) and, if it has no errors, writes PROGRAM:\n"
     "a copy of the engine carrying the document, executable.\n"
     "\n"
     "  -o, --output FILE  the program to write; a symbolic link is followed, a device\n"
     "                     or a FIFO written in place\n"
     "  --engine FILE      the viewer program to copy; by default pellix-engine beside\n"
     "                     pellix, or in ../lib/pellix/engines/TARGET/ or\n"
     "                     ../libexec/pellix/ from pellix's folder\n"
     "  --target NAME      what the viewer runs on: linux-x86_64 (the default),\n"
     "                     linux-arm64, linux-riscv64, windows-x86_64 or web; all\n"
     "                     writes one viewer per installed engine into the folder -o\n"
     "                     names, each named after SOURCE and its target\n"
     "  --web              the same as --target web: one HTML page that shows the\n"
     "                     document in a browser, from pellix-engine.html found in\n"
     "                     the same places; for any other target a PROGRAM named\n"
     "                     .html is refused\n"
     "  --strict           warnings count as errors\n"
     "  --fix-typography   write typographic quotes, dashes and ellipses as ' \" - ...\n"
     "  --from FORMAT      markdown or pellix: how SOURCE is written; by default\n"
     "                     markdown for a name ending in .md or .markdown\n"
     "  --toc              Markdown: a contents menu of the level-2 headings after the\n"
     "                     title (made anyway for more than three headings)\n"
     "  -h, --help         show this help\n",
     true, true, true, true},
    {"targets",
     "usage: pellix targets\n"
     "\n"
     "Lists the targets pellix build makes viewers for, whether the engine of each is\n"
     "installed, and where.\n"
     "\n"
     "  -h, --help         show this help\n",
     false, false, false, false},
    {"check",
     "usage: pellix check SOURCE [--strict] [--fix-typography] [--from FORMAT] [--toc]\n"
     "\n"
     "Reports every problem of SOURCE (- for standard input) with its line and column;\n"
     "writes nothing.\n"
     "\n"
     "  --strict           warnings count as errors\n"
     "  --fix-typography   check the source as 'build --fix-typography' reads it\n"
     "  --from FORMAT      markdown or pellix, as for build\n"
     "  --toc              Markdown: as for build\n"
     "  -h, --help         show this help\n",
     false, false, true, true},
    {"extract",
     "usage: pellix extract PROGRAM [-o SOURCE]\n"
     "\n"
     "Writes the document of a viewer program back out as a source.\n"
     "\n"
     "  -o, --output FILE  the source to write; - or none for standard output\n"
     "  -h, --help         show this help\n",
     true, false, false, true},
    {"info",
     "usage: pellix info PROGRAM\n"
     "\n"
     "Shows the target of a viewer (a program or a page), its engine's version and\n"
     "size, its size, where the image lies in it, its length, lines, title and print\n"
     "permission, colours, menu picks, and every link.\n"
     "\n"
     "  -h, --help         show this help\n",
     false, false, false, true},
};

// Filled by parse_arguments and only read after it returns go_on; the command functions take it as
// it is.
struct Arguments {
    // Points into commands; it is never null once parse_arguments has returned go_on.
    const Command* command = nullptr;
    std::string file;    // - for standard input
    std::string output;  // - for standard output
    std::string engine;
    bool strict = false;
    bool fix_typography = false;
    std::string target;  // empty: the default
    std::string from;    // markdown, pellix, or empty: by the source's name
    bool toc = false;
};

// Compared against both file and output: as a file it means standard input (sources only), and as
// an output it means standard output (extract only).
constexpr std::string_view standard_stream = "-";

// Every line for standard error passes here. File names, arguments and
// source bytes in it could hold terminal controls (an OSC sequence sets the
// clipboard), so those reach the terminal as \xNN.
void say(std::string_view line) {
    // The line and its newline go out in one fwrite, so the escaped text and its ending are
    // written together.
    const std::string shown = pellix::escape_controls(line) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
}

// Prints the message and a hint for the command's own help. With command "build" the hint is "Try
// 'pellix build --help'."; with none it is "Try 'pellix --help'.". It returns exit_usage, so
// callers can return its result directly.
int usage_error(const std::string& message, std::string_view command = {}) {
    say("pellix: error: " + message);
    say("Try 'pellix " + std::string(command) + (command.empty() ? "" : " ") + "--help'.");
    return exit_usage;
}

// The path comes first, as diagnostics put a file name first. It returns exit_problems, so callers
// can pass it straight on.
int file_error(const std::string& path, const std::string& message) {
    say(path + ": error: " + message);
    return exit_problems;
}

// A linear search of the small table. nullptr for an unknown name, which every caller turns into a
// usage error.
const Command* command_named(std::string_view name) {
    for (const Command& c : commands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// The last extension of a path's file name, in lower case; empty when none.
std::string extension_of(std::string_view path) {
    // When there is no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole path is
    // the name. For "docs/Guide.MD" this gives "md", for "a.tar.gz" it gives "gz", and for
    // "dir.d/file" it gives nothing.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    for (char& ch : extension)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return extension;
}

// A name ending in .html or .htm, in any case.
bool names_a_page(std::string_view path) {
    // Used to refuse a page name for a program target, so "guide.HTM" counts as a page as well.
    const std::string extension = extension_of(path);
    return extension == "html" || extension == "htm";
}

// Whether the source is Markdown: as --from says, else by its name.
bool reads_markdown(const Arguments& a) {
    // --from wins over the name: "notes.md" with --from pellix is read in pellix's format.
    if (!a.from.empty()) return a.from == "markdown";
    const std::string extension = extension_of(a.file);
    return extension == "md" || extension == "markdown";
}

// Declared ahead because parse_arguments answers --version before the definition below.
std::string version_text();

// Parses argv into a, writing any help to out; go_on when the command should
// run, else an exit status.
int parse_arguments(int argc, char** argv, Arguments& a, std::string& out) {
    // Only a first argument exists to decide the command, so with none there is nothing to run.
    if (argc < 2) return usage_error("no command given");
    const std::string_view first = argv[1];
    // "help" counts as the full help only when it stands alone; with a following word it asks for
    // one command's usage below.
    if (first == "-h" || first == "--help" || (first == "help" && argc == 2)) {
        out = help_text;
        return exit_ok;
    }
    // "help build" says what "build --help" says.
    if (first == "help") {
        // Only exactly one following word is looked up. "help build extra" gets "'help' takes one
        // command name", and "help frob" gets "unknown command 'frob'".
        const Command* c = argc == 3 ? command_named(argv[2]) : nullptr;
        if (!c)
            return argc == 3 ? usage_error("unknown command '" + std::string(argv[2]) + "'")
                             : usage_error("'help' takes one command name");
        out = c->usage;
        return exit_ok;
    }
    // --version is only recognised as the first argument; after a command it falls to getopt and
    // is reported as an unknown option.
    if (first == "--version") {
        out = version_text();
        return exit_ok;
    }
    // Anything else first must name a command. A word such as "-x" is reported as an unknown
    // option rather than an unknown command.
    a.command = command_named(first);
    if (!a.command) {
        return first.starts_with('-') ? usage_error("unknown option '" + std::string(first) + "'")
                                      : usage_error("unknown command '" + std::string(first) + "'");
    }
    const Command& c = *a.command;
    // The long-only options get values from 256 upward, so they cannot clash with the character
    // codes 'o' and 'h' that getopt_long returns for -o and -h.
    enum { engine = 256, strict, fix_typography, web, target, from, toc };
    // Both --output and --help return the same codes as -o and -h, so the switch below handles
    // each short and long pair once.
    static const option options[] = {
        {"output", required_argument, nullptr, 'o'},
        {"engine", required_argument, nullptr, engine},
        {"strict", no_argument, nullptr, strict},
        {"fix-typography", no_argument, nullptr, fix_typography},
        {"web", no_argument, nullptr, web},
        {"target", required_argument, nullptr, target},
        {"from", required_argument, nullptr, from},
        {"toc", no_argument, nullptr, toc},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // The command's own arguments; getopt skips their first, the command name.
    const int count = argc - 1;
    // With args starting at the command name, getopt treats that word as the program name and
    // begins with the word after it.
    char** const args = argv + 1;
    // getopt prints nothing itself; every complaint goes through usage_error, which escapes
    // control characters and adds the help hint.
    opterr = 0;
    optind = 0;  // start afresh
    bool has_output = false;
    for (;;) {
        // The leading ':' makes a missing argument return ':' instead of '?', so the two are
        // reported differently. getopt_long moves operands behind the options, so after the loop
        // args[optind] onward are the file names.
        const int o = getopt_long(count, args, ":o:h", options, nullptr);
        if (o == -1) break;
        // Only read in the ':' and unknown-option cases, where the word just consumed is the one
        // that named the option, for example "--target" with nothing after it.
        const std::string given = args[optind - 1];
        switch (o) {
            // -h wins wherever it stands, but options before it have already been checked, so
            // "build --from txt -h" still reports the bad format.
            case 'h': out = c.usage; return exit_ok;
            case 'o':
                a.output = optarg;
                has_output = true;
                break;
            case engine: a.engine = optarg; break;
            case strict: a.strict = true; break;
            case fix_typography: a.fix_typography = true; break;
            // The format is checked at once, so a bad --from is reported before the file operands
            // are counted.
            case from:
                a.from = optarg;
                // Only these two spellings are accepted; the check is case-sensitive.
                if (a.from != "markdown" && a.from != "pellix")
                    return usage_error(
                        "unknown source format '" + a.from + "'; --from takes markdown or pellix",
                        c.name);
                break;
            case toc: a.toc = true; break;
            // --web is taken as --target web. Repeating the same target is allowed ("--web
            // --target web"), but two different ones are refused.
            case web:
            case target: {
                const std::string name = o == web ? "web" : optarg;
                if (!a.target.empty() && a.target != name)
                    return usage_error("two targets given: '" + a.target + "' and '" + name + "'",
                                       c.name);
                // "all" is not an entry of the target table, so it is let through here by name and
                // handled by build_all.
                if (name != "all" && !pellix::target_named(name))
                    return usage_error("unknown target '" + name + "'; 'pellix targets' lists them",
                                       c.name);
                a.target = name;
                break;
            }
            // Names what is missing by the option: "--target" needs a target name, "--from" a
            // source format, and -o, --output and --engine a file name.
            case ':':
                return usage_error("'" + given + "' needs " +
                                       (given == "--target" ? "a target name"
                                        : given == "--from" ? "a source format"
                                                            : "a file name"),
                                   c.name);
            // optopt is nonzero for an unknown short option, so "-x" is shown as "-x"; for an
            // unknown long option the whole word is shown, as given.
            default:
                return usage_error("unknown option '" +
                                       (optopt ? "-" + std::string(1, char(optopt)) : given) + "'",
                                   c.name);
        }
        // This is checked after the switch has stored the value, but a refused option still ends
        // with a usage error before anything runs. For example, "extract --strict" finds
        // reads_source false and gets "'--strict' is not an option of 'extract'".
        const bool allowed = o == 'o'                                 ? c.writes
                             : o == engine || o == web || o == target ? c.builds
                                                                      : c.reads_source;
        if (!allowed) {
            // The message names the option by its long form (with -o for output), whichever
            // spelling was given.
            const char* option = o == 'o'      ? "-o/--output"
                                 : o == engine ? "--engine"
                                 : o == strict ? "--strict"
                                 : o == web    ? "--web"
                                 : o == target ? "--target"
                                 : o == from   ? "--from"
                                 : o == toc    ? "--toc"
                                               : "--fix-typography";
            return usage_error(
                std::string("'") + option + "' is not an option of '" + std::string(c.name) + "'",
                c.name);
        }
    }
    // Commands that read a source call their operand a source and may take "-"; the others call it
    // a program.
    const bool checks = c.reads_source;
    // targets takes no operand at all, so any word left after the options is an error.
    if (!c.takes_file) {
        if (count != optind)
            return usage_error("'" + std::string(c.name) + "' takes no file", c.name);
        return go_on;
    }
    // Exactly one operand: "check a.md b.md" and "info" are both refused.
    if (count - optind != 1) {
        return usage_error(
            "'" + std::string(c.name) + "' takes one " + (checks ? "source" : "program") + " file",
            c.name);
    }
    // The file is stored before the --toc check, because reads_markdown falls back to the file's
    // name.
    a.file = args[optind];
    // --toc is refused for a pellix-format source rather than ignored; reads_markdown decides from
    // --from or from the name.
    if (a.toc && !reads_markdown(a))
        return usage_error(
            "--toc is for Markdown sources (named .md or .markdown, or --from "
            "markdown)",
            c.name);
    // The output checks run in this order. build without -o is refused first, then an empty name
    // ("-o ''" or "--output="), then "-" for build, which cannot write a program to standard
    // output.
    if (c.builds && !has_output) return usage_error("'build' needs -o PROGRAM", c.name);
    if (has_output && a.output.empty()) return usage_error("-o needs a file name", c.name);
    if (c.builds && a.output == standard_stream)
        return usage_error("'build' writes a program file; -o - is for 'extract'", c.name);
    // "all" searches the installed engines itself, so a named engine could not apply to every
    // target and is refused.
    if (c.builds && a.target == "all" && !a.engine.empty())
        return usage_error("--target all uses the installed engines; --engine names one", c.name);
    // The name is compared without regard to case, so "-o guide.HTM" without --web is refused as
    // well. For "all" the output is a folder, and for "web" a page name is expected.
    if (c.builds && a.target != "all" && a.target != "web" && names_a_page(a.output))
        return usage_error("'" + a.output +
                               "' is the name of a web page, but without --web 'build' writes a "
                               "program; did you mean --web?",
                           c.name);
    // extract and info read a program's bytes from a named file; standard input is only taken for
    // sources.
    if (!checks && a.file == standard_stream)
        return usage_error(
            "'" + std::string(c.name) + "' reads a program file; - (standard input) is for sources",
            c.name);
    // The error_code form does not throw. equivalent returns false when either path is missing,
    // such as an output not made yet, so the check only refuses when both name one existing file,
    // as in "build doc.md -o ./doc.md".
    std::error_code ec;
    if (has_output && a.output != standard_stream && a.file != standard_stream &&
        std::filesystem::equivalent(a.file, a.output, ec))
        return usage_error("-o names the input file '" + a.file + "' itself", c.name);
    return go_on;
}

// The running pellix's path, from which its engines are looked for; false,
// with error, when it cannot be told.
bool own_path(std::string& path, std::string& error) {
    // Reading the link /proc/self/exe gives the running program's real path. A pellix reached
    // through a symlink therefore looks for its engines beside its real location.
    std::error_code ec;
    path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (!ec) return true;
    error = "cannot find the folder of pellix (" + ec.message() + "); name one with --engine";
    return false;
}

// Where a target's engine is looked for (the places of engine_places), and
// the first of them that exists, or empty.
struct EngineSearch {
    // The places in the order engine_places gives them, which is the order they are tried in; also
    // used to say where nothing was found.
    std::vector<std::string> places;
    std::string engine;
};
// The first place that exists wins. When exists reports an error, it returns false, and that place
// counts as missing.
EngineSearch search_engine(const std::string& pellix_path, const pellix::Target& target) {
    EngineSearch s;
    s.places = pellix::engine_places(pellix_path, target);
    std::error_code ec;
    for (const std::string& place : s.places) {
        if (std::filesystem::exists(place, ec)) {
            s.engine = place;
            break;
        }
    }
    return s;
}

// The places of a search as words: "A, B nor C".
std::string places_words(const std::vector<std::string>& places) {
    // Joins the places for a sentence that starts with "neither". Three places ["a","b","c"] give
    // "a, b nor c", two give "a nor b", and one gives just "a".
    std::string words;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) words += i + 1 == places.size() ? " nor " : ", ";
        words += places[i];
    }
    return words;
}

// What brings a target's engine that is not there: the host's comes with
// pellix itself, the others with pellix-engines.
std::string how_to_get(const pellix::Target& target) {
    // A target whose engine needs a build option is described by that option first, whether it is
    // the default target or not.
    if (const char* option = pellix::option_not_built(target))
        return std::string("it is not built yet (the build option ") + option + " will bring it)";
    return target.name == pellix::default_target_name
               ? "name a viewer program with --engine"
               : "install the package pellix-engines, or name an engine with --engine";
}

// The engine used without --engine: the first of engine_places that exists.
bool find_default_engine(const pellix::Target& target, std::string& engine, std::string& error) {
    // Without the running program's path there is no place to search, so the error from own_path
    // is passed on as it is.
    std::string self;
    if (!own_path(self, error)) return false;
    const EngineSearch s = search_engine(self, target);
    engine = s.engine;
    if (!engine.empty()) return true;
    // This error names every place searched and how to get the engine. An example is "no engine
    // for NAME: neither A nor B exists; " followed by the advice of how_to_get.
    error = "no engine for " + std::string(target.name) + ": neither " + places_words(s.places) +
            " exists; " + how_to_get(target);
    return false;
}

// pellix's version and the engines it would use, each with its target, its
// version and where it lies: what an author is asked for in a report.
std::string version_text() {
    // The version line always comes first, even when the engine search below cannot run.
    std::string text = std::string("pellix ") + PELLIX_VERSION + "\n";
    std::string self, error;
    if (!own_path(self, error)) return text + "engines: none looked for: " + error + "\n";
    std::string list;
    // Only targets whose engine exists are listed; a missing one is left out rather than shown as
    // missing.
    for (const pellix::Target& t : pellix::targets) {
        const std::string engine = search_engine(self, t).engine;
        if (engine.empty()) continue;
        std::string file, bytes, words;
        // For a page, viewer_bytes unwraps the engine the page carries, so the version is read
        // from the same bytes as for a program. A read failure is shown in the list instead of
        // ending the command.
        if (!pellix::read_file(engine, file, error) || !pellix::viewer_bytes(file, bytes, error)) {
            words = "unreadable (" + pellix::escape_controls(error) + ")";
        } else {
            const std::string version = pellix::engine_version(bytes);
            words = version.empty() ? "version unknown" : "version " + version;
        }
        // The target name is padded to 16 columns, as targets_command does, so the versions line
        // up.
        list += "  " + std::string(t.name) + std::string(16 - t.name.size(), ' ') + words + "  " +
                pellix::escape_controls(engine) + "\n";
    }
    return text + (list.empty() ? "engines: none found ('pellix targets' says where they go)\n"
                                : "engines:\n" + list);
}

// Prints the diagnostics; true when they allow going on.
bool report(const std::string& source, const std::vector<pellix::SourceDiagnostic>& diagnostics,
            bool strict) {
    // Every diagnostic is printed before deciding, so a user sees all problems at once, not just
    // the first.
    for (const std::string& line : pellix::diagnostic_lines(source, diagnostics))
        say(line);
    // Any error stops. Diagnostics count as warnings only when none of them is an error. One
    // warning alone lets the command go on, but with --strict it stops, after a note that says
    // why.
    const bool errors = pellix::has_errors(diagnostics);
    const bool warnings = !diagnostics.empty() && !errors;
    if (strict && warnings) say("pellix: warnings count as errors (--strict)");
    return !errors && !(strict && warnings);
}

// A program file and where its one image lies in it.
struct Program {
    // The viewer bytes. For a web page these are the engine unwrapped from the page, which is why
    // image_offset and the version refer to them.
    std::string bytes;
    // An offset into bytes, not into the file on disk, for a page. info says "of the engine in"
    // for that reason.
    std::size_t image_offset = 0;
    bool web_page = false;  // bytes are the page's engine, not the file
    // The size of the whole file as read, which for a page differs from bytes.size().
    std::size_t file_size = 0;
    std::string target;  // what the file's header says; empty when none of the table's
};

// Each step needs the one before it: read the file, unwrap the viewer bytes, then find the image
// in them. The first failure is reported under the path, and program is then partly filled.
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
    // The page test and the target are judged from the whole file, not from the unwrapped bytes.
    program.web_page = pellix::is_web_page(file);
    program.file_size = file.size();
    if (const pellix::Target* t = pellix::target_of(file)) program.target = t->name;
    return true;
}

// executable is passed on for the file's permission. A failure is reported under the output path
// and gives exit_problems.
int write_output(const std::string& path, std::string_view bytes, bool executable) {
    std::string error;
    if (!pellix::write_output_file(path, bytes, executable, error)) return file_error(path, error);
    return exit_ok;
}

// This is shared by check and build. It fills image, which build_command then writes, and returns
// exit_ok only when report lets it go on.
int check_command(const Arguments& a, pellix::DocumentImage& image) {
    // Checked before the source is read, so a build without Markdown support says what is missing
    // instead of failing on the file.
    if (reads_markdown(a) && !pellix::markdown_missing().empty()) {
        say("pellix: error: " + std::string(pellix::markdown_missing()));
        return exit_problems;
    }
    const bool from_stdin = a.file == standard_stream;
    // This name heads every diagnostic line, so a source from standard input is shown as
    // "<stdin>".
    const std::string name = from_stdin ? "<stdin>" : a.file;
    std::string source, error;
    // Both ways of reading apply the same size limit, so a pipe cannot pass more than a named
    // file.
    const bool read =
        from_stdin ? pellix::read_to_end(STDIN_FILENO, source, error, pellix::source_size_limit)
                   : pellix::read_file(a.file, source, error, pellix::source_size_limit);
    if (!read) return file_error(name, error);
    std::vector<pellix::SourceDiagnostic> diagnostics;
    // Only the chosen reader's option is used: --fix-typography has no effect on Markdown, and
    // --toc has already been refused for pellix sources.
    if (reads_markdown(a)) {
        pellix::MarkdownOptions options;
        options.contents = a.toc;
        pellix::check_markdown(source, image, diagnostics, options);
    } else {
        pellix::SourceOptions options;
        options.fix_typography = a.fix_typography;
        pellix::check_source(source, image, diagnostics, options);
    }
    // Returns exit_ok or exit_problems; never exit_usage, since the arguments were already
    // accepted.
    return report(name, diagnostics, a.strict) ? exit_ok : exit_problems;
}

// What a Windows viewer's version information calls it: the document's
// title line, or else the name of its source.
std::string viewer_title(const pellix::DocumentImage& image, std::string_view source_name) {
    // Only spaces are trimmed, from both ends. A title of "  User Guide " becomes "User Guide". A
    // title of nothing but spaces, or no title at all, falls back to the source's name.
    const pellix::ImageFigures figures = pellix::figures_of(image);
    std::string_view title = figures.title;
    while (!title.empty() && title.front() == ' ')
        title.remove_prefix(1);
    while (!title.empty() && title.back() == ' ')
        title.remove_suffix(1);
    return std::string(figures.has_title && !title.empty() ? title : source_name);
}

// A viewer of image for target from the engine's bytes, patched in place
// the same way in every container; false with a message.
bool make_viewer(const pellix::Target& target, std::string& bytes,
                 const pellix::DocumentImage& image, std::string_view source_name,
                 std::string& error) {
    // The engine's kind must be the target's: a page's wasm written as a
    // program would be an executable that does not run.
    if (!pellix::engine_fits_target(bytes, target, error)) return false;
    // A page is built around the engine rather than patched in place, and the built page then
    // replaces the engine's bytes.
    if (target.container == pellix::Container::html) {
        std::string page;
        if (!pellix::build_web_page(bytes, image, page, error)) return false;
        bytes = std::move(page);
        return true;
    }
    // Programs are patched at the offset of their one image, so their size and layout stay as the
    // engine had them.
    std::size_t offset = 0;
    if (!pellix::find_the_image(bytes, offset, error)) return false;
    pellix::replace_image(bytes, offset, image);
    // The title is set before the checksum is updated, because the checksum has to cover the bytes
    // that both the image and the title changed.
    if (target.container == pellix::Container::pe) {
        pellix::set_pe_title(bytes, viewer_title(image, source_name));
        pellix::update_pe_checksum(bytes);
    }
    return true;
}

// The file name of a source without its folder and last extension.
std::string stem_of(const std::string& source) {
    // Standard input has no name, so its viewers are called "document". "docs/guide.md" gives
    // "guide", and a path such as "docs/" with an empty stem also gives "document".
    if (source == standard_stream) return "document";
    const std::string stem = std::filesystem::path(source).stem().string();
    return stem.empty() ? "document" : stem;
}

// The folder --target all writes into, made when it is missing (its parent
// must exist, as for any output); false after saying why not.
bool make_folder(const std::string& folder) {
    std::error_code ec;
    // is_directory follows symlinks, so a link to a folder is taken as the folder.
    if (std::filesystem::is_directory(folder, ec)) return true;
    // symlink_status does not follow the link. A plain file, or a symlink whose target is missing,
    // therefore counts as something in the way.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec))) {
        file_error(folder, "is no folder; --target all writes into a folder");
        return false;
    }
    std::filesystem::path path(folder);
    // "viewers/" has an empty file name, so its parent path "viewers" is the folder to make.
    if (!path.has_filename()) path = path.parent_path();  // "viewers/"
    std::filesystem::path parent = path.parent_path();
    // A bare name such as "viewers" has an empty parent, which means the current folder.
    if (parent.empty()) parent = ".";
    // Only the last level is made. For "a/b/c" with "a/b" missing, the command is refused and
    // names "a/b" as missing.
    if (!std::filesystem::is_directory(parent, ec)) {
        const bool missing = !std::filesystem::exists(parent, ec);
        file_error(folder, "cannot make the folder: '" + parent.string() +
                               (missing ? "' does not exist" : "' is no folder"));
        return false;
    }
    // When create_directory returns false with no error, the folder came into being meanwhile, so
    // that counts as success.
    if (!std::filesystem::create_directory(path, ec) && ec) {
        file_error(folder, "cannot make the folder: " + ec.message());
        return false;
    }
    return true;
}

// Every installed engine's viewer into the folder: all are made before the
// first is written, so a bad engine leaves nothing behind (not even the
// folder).
int build_all(const Arguments& a, const pellix::DocumentImage& image) {
    // This is the same test make_folder makes, done here first, so a file in the way is reported
    // before any engine is read.
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(a.output, ec)) &&
        !std::filesystem::is_directory(a.output, ec))
        return file_error(a.output, "is no folder; --target all writes into a folder");
    // One viewer, held in memory until every viewer has been made.
    struct Viewer {
        std::string path, bytes;
        bool executable;
    };
    std::vector<Viewer> viewers;
    std::string self, error;
    // Without the program's own path no engine can be searched for, so nothing is made.
    if (!own_path(self, error)) {
        say("pellix: error: " + error);
        return exit_problems;
    }
    // Every target in the table is tried. One without an engine is skipped with a note and is not
    // an error.
    for (const pellix::Target& t : pellix::targets) {
        const EngineSearch found = search_engine(self, t);
        const std::string& engine = found.engine;
        if (engine.empty()) {
            say("pellix: note: no engine for " + std::string(t.name) + "; skipped");
            continue;
        }
        // Each name is the source's stem, a hyphen, the target's name and its suffix, inside the
        // output folder. For example, "docs/guide.md" into "out" gives "out/guide-NAME" plus the
        // suffix.
        Viewer v{(std::filesystem::path(a.output) /
                  (stem_of(a.file) + "-" + std::string(t.name) + std::string(t.suffix)))
                     .string(),
                 {},
                 t.executable};
        // One unreadable or unfitting engine stops the whole run here, before the folder is made
        // or any file is written.
        if (!pellix::read_file(engine, v.bytes, error) ||
            !make_viewer(t, v.bytes, image, stem_of(a.file), error))
            return file_error(engine, error);
        viewers.push_back(std::move(v));
    }
    // When every target was skipped there is nothing to write, and that is an error, not an empty
    // success.
    if (viewers.empty()) {
        say("pellix: error: no engine is installed; 'pellix targets' says where they go");
        return exit_problems;
    }
    // The folder is made only once every viewer is ready.
    if (!make_folder(a.output)) return exit_problems;
    // The viewers are written in table order. A failed write stops there, and the files written
    // before it stay.
    for (const Viewer& v : viewers) {
        if (const int status = write_output(v.path, v.bytes, v.executable); status != exit_ok)
            return status;
    }
    return exit_ok;
}

// The same check as the check command comes first, so a source with errors, or with warnings under
// --strict, never produces a program.
int build_command(const Arguments& a) {
    auto image = std::make_unique<pellix::DocumentImage>();
    if (const int status = check_command(a, *image); status != exit_ok) return status;
    // "all" writes a folder and finds its own engines, so it leaves this function before any
    // single target is looked up.
    if (a.target == "all") return build_all(a, *image);
    // Dereferencing is sound because parse_arguments accepted only table names or "all", and "all"
    // has already been handled above.
    const pellix::Target& target =
        *pellix::target_named(a.target.empty() ? pellix::default_target_name : a.target);
    std::string engine = a.engine, error;
    // --engine skips the search entirely; the engine named is still checked against the target in
    // make_viewer.
    if (engine.empty() && !find_default_engine(target, engine, error)) {
        say("pellix: error: " + error);
        return exit_problems;
    }
    // Windows finds MYDOC.EXE as well as mydoc.exe.
    if (!target.suffix.empty() && target.container != pellix::Container::html &&
        "." + extension_of(a.output) != target.suffix)
        say("pellix: warning: '" + a.output + "' does not end in " + std::string(target.suffix) +
            "; " + std::string(target.name) + " runs programs by that name only");
    std::string bytes;
    // Errors from reading or patching are reported under the engine's path, since the fault lies
    // with the engine and not with the output.
    if (!pellix::read_file(engine, bytes, error) ||
        !make_viewer(target, bytes, *image, stem_of(a.file), error))
        return file_error(engine, error);
    // The permission follows the target, so a program can be run at once after it is written.
    return write_output(a.output, bytes, target.executable);
}

// Lists every target of the table, one line each, in table order.
int targets_command(std::string& out) {
    std::string self, error;
    if (!own_path(self, error)) {
        say("pellix: error: " + error);
        return exit_problems;
    }
    for (const pellix::Target& t : pellix::targets) {
        const EngineSearch found = search_engine(self, t);
        const std::string& engine = found.engine;
        // The name is padded to 16 columns, as in version_text.
        std::string line = std::string(t.name) + std::string(16 - t.name.size(), ' ');
        if (!engine.empty())
            line += "installed: " + pellix::escape_controls(engine);
        else if (const char* option = pellix::option_not_built(t))
            line += std::string("not installed (not built yet; the build option ") + option +
                    " will bring it)";
        else
            line += "not installed (" + pellix::escape_controls(places_words(found.places)) + ")";
        // The default target is marked so a user knows which one build uses without --target.
        out += line + (t.name == pellix::default_target_name ? "  [default]\n" : "\n");
    }
    return exit_ok;
}

// A viewer may be named as a command is (pellix extract pellix-manual-viewer):
// a name without a slash that names nothing here is looked for in PATH, and
// pellix says which file it read.
std::string program_named(const std::string& name) {
    // A name with a slash is taken as it stands. So is anything that exists under the name, even a
    // dangling symlink, so PATH is only searched for a bare name that names nothing here.
    std::error_code ec;
    if (name.find('/') != std::string::npos ||
        std::filesystem::symlink_status(name, ec).type() != std::filesystem::file_type::not_found)
        return name;
    const std::string found = pellix::find_in_path(name, std::getenv("PATH"));
    // When the name is not in PATH either, it is passed back unchanged, so load_program reports
    // the missing file under the name given.
    if (found.empty()) return name;
    // The note tells which file was read, since a file found in PATH may not be the one the user
    // had in mind.
    say("pellix: note: no " + name + " in this folder; reading " + found + ", found in PATH");
    return found;
}

// Used by extract and info, so a program of an unknown kind is still described instead of refused.
std::string target_words(const Program& program) {
    return program.target.empty() ? "no target pellix knows" : program.target;
}

int extract_command(const Arguments& a, std::string& out) {
    Program program;
    const std::string file = program_named(a.file);
    if (!load_program(file, program)) return exit_problems;
    // Only the file name, without its folder, goes into the heading of the extracted source.
    const std::string name = std::filesystem::path(file).filename().string();
    std::string source = pellix::extract_source(
        pellix::image_at(program.bytes, program.image_offset),
        "Extracted from " + pellix::escape_controls(name) + " (" + target_words(program) + ")");
    // No -o at all and "-o -" both write to standard output. The text is handed back in out, for
    // finish_output to write.
    if (a.output.empty() || a.output == standard_stream) {
        out = std::move(source);
        return exit_ok;
    }
    // A source is written without the executable bit.
    return write_output(a.output, source, false);
}

int info_command(const Arguments& a, std::string& out) {
    Program program;
    const std::string file = program_named(a.file);
    if (!load_program(file, program)) return exit_problems;
    // For a page this reads the version from the engine unwrapped out of it, the same bytes whose
    // size is shown next.
    const std::string version = pellix::engine_version(program.bytes);
    out = "target      " + target_words(program) + "\n";
    out += "engine      " +
           (version.empty() ? std::string("version unknown (none stored in it)")
                            : "version " + version) +
           ", " + std::to_string(program.bytes.size()) + " bytes" +
           (program.web_page ? " of WebAssembly in the page" : "") + "\n";
    // The libraries its kind of engine carries, with their licences.
    if (const pellix::Target* t = pellix::target_named(program.target)) {
        // The target's libraries are lines separated by '\n', each printed on its own line. "A\nB"
        // gives two lines, and a trailing '\n' adds no empty one. An unknown target prints no
        // library lines.
        for (std::string_view rest = t->libraries; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            out += "library     " + std::string(rest.substr(0, end)) + "\n";
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    // The whole file's size, which for a page is larger than the engine's byte count shown above.
    out += "size        " + std::to_string(program.file_size) + " bytes\n";
    // The offset refers to bytes, which for a page is the engine inside it, as the words added
    // here say.
    out += "image       at byte " + std::to_string(program.image_offset) + " of " +
           (program.web_page ? "the engine in " : "") + pellix::escape_controls(file) + "\n";
    // The figures are read from the image in place, at the offset load_program found.
    out += pellix::describe_figures(
        pellix::figures_of(pellix::image_at(program.bytes, program.image_offset)));
    return exit_ok;
}

// Runs the command; what goes to standard output is left in out.
int run(int argc, char** argv, std::string& out) {
    // Parsing errors and help both end here with their own status; only go_on runs a command.
    Arguments a;
    if (const int status = parse_arguments(argc, argv, a, out); status != go_on) return status;
    // Commands are told apart by name. check is the only one left after the four tests, since
    // parse_arguments accepts no other name.
    const std::string_view name = a.command->name;
    if (name == "build") return build_command(a);
    if (name == "extract") return extract_command(a, out);
    if (name == "info") return info_command(a, out);
    if (name == "targets") return targets_command(out);
    // check needs somewhere to put the image it builds, even though nothing is written from it.
    auto image = std::make_unique<pellix::DocumentImage>();
    return check_command(a, *image);
}

// Writes out and closes standard output: a full disk or a closed pipe may
// show only when it is flushed. Standard output closed before the start is
// no error as long as nothing is written to it.
int finish_output(std::string_view out, int status) {
    // The first error found is kept, so a failed fwrite is reported rather than whatever fclose
    // says after it.
    int error = 0;
    // Nothing else writes to standard output: out is all it was given.
    const bool written = !out.empty();
    // A short write keeps errno from fwrite as the reason.
    if (written && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) error = errno;
    // errno is cleared so that what fclose leaves in it is its own.
    errno = 0;
    // EBADF from closing is ignored only when nothing was written. That covers standard output
    // closed before the start. A failure that sets no errno is reported as EIO.
    if (std::fclose(stdout) != 0 && error == 0 && (written || errno != EBADF))
        error = errno != 0 ? errno : EIO;
    if (error == 0) return status;
    say(std::string("pellix: write error: ") + std::strerror(error));
    // A write failure turns success into exit_problems but keeps a usage or problems status that
    // was already there.
    return status == exit_ok ? exit_problems : status;
}

}  // namespace

// Everything meant for standard output is gathered in out and written only at the end, where its
// errors can still change the status.
int main(int argc, char** argv) {
    std::string out;
    const int ran = run(argc, argv, out);
    // Standard output is flushed and closed before the status is settled, since a full disk may
    // only show then.
    const int status = finish_output(out, ran);
    // Warnings that could not be written are no success either.
    return std::ferror(stderr) && status == exit_ok ? exit_problems : status;
}
