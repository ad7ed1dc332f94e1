// The includes of the tree against the layering table of docs/architecture.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row of the layering table: the folders whose headers this folder's files may include.
// anything is set when the row lists "*", as the tests row does in the example below; it lets the
// folder include from any layer.
struct Layer {
    std::set<std::string> may_include;
    bool anything = false;
};
using Layers = std::map<std::string, Layer>;  // by folder

// Strips spaces only, not tabs. A string made only of spaces gives an empty string, because first
// is npos.
std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The cells of the rows of the first table after the comment that begins
// with marker, header and rule rows left out.
std::vector<std::vector<std::string>> read_table(const std::string& markdown,
                                                 const std::string& marker) {
    std::vector<std::vector<std::string>> rows;
    // Everything before the marker is skipped, so the first table after the marker is the one
    // read, not an earlier table on the page.
    const auto at = markdown.find(marker);
    if (at == std::string::npos) return rows;
    std::istringstream in(markdown.substr(at));
    std::string line;
    bool in_table = false;
    bool header_seen = false;
    while (std::getline(in, line)) {
        // Lines that do not start with '|' are skipped until the table begins. Once inside the
        // table, the first such line ends it, so a later table is never mixed in.
        if (line.rfind('|', 0) != 0) {
            if (in_table) break;
            continue;
        }
        in_table = true;
        std::vector<std::string> cells;
        // The leading '|' is dropped so the first cell is the text after it. getline yields no
        // piece after the final '|', so "| a | b | |" gives exactly three cells: "a", "b" and one
        // empty cell.
        std::istringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|'))
            cells.push_back(trimmed(cell));
        // The first '|' line of the table is its header row and is not returned.
        if (!header_seen) {
            header_seen = true;
            continue;
        }
        // The rule row "|---|---|" has a first cell that starts with '-' and is skipped. A line
        // with fewer than two cells is skipped too.
        if (cells.size() < 2 || cells[0].starts_with("-")) continue;
        rows.push_back(cells);
    }
    return rows;
}

// A cell's comma-separated names.
std::vector<std::string> names_in(const std::string& cell) {
    std::vector<std::string> names;
    std::istringstream in(cell);
    std::string name;
    while (std::getline(in, name, ',')) {
        name = trimmed(name);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// The rows of the table after the "layering" comment.
Layers read_layers(const std::string& markdown) {
    Layers layers;
    for (const auto& cells : read_table(markdown, "<!-- layering")) {
        // The third cell holds the list of allowed folders. A row such as "| charset | glyphs | |"
        // still has three cells, and its empty third cell gives an empty list.
        if (cells.size() < 3) continue;
        Layer& layer = layers[cells[0]];
        for (const std::string& name : names_in(cells[2])) {
            if (name == "*") layer.anything = true;
            layer.may_include.insert(name);
        }
    }
    return layers;
}

// The folder of the table a path lies in: the longest that is a prefix.
std::string layer_of(const Layers& layers, const std::string& path) {
    std::string best;
    for (const auto& [folder, layer] : layers) {
        // The added '/' keeps "tests" from matching "tests_more/t.cpp". The longest match wins, so
        // a row for a subfolder takes precedence over its parent's. An empty result means no row
        // covers the path.
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    }
    return best;
}

struct SourceFile {
    std::string path;  // relative to the tree
    std::string text;
};

// "file: includes x" for every include the table does not allow, and for
// files in folders it does not name.
std::vector<std::string> violations(const Layers& layers, const std::vector<SourceFile>& files) {
    std::vector<std::string> found;
    for (const SourceFile& f : files) {
        const std::string from = layer_of(layers, f.path);
        // A file under no row is reported once, and its includes are not checked.
        if (from.empty()) {
            found.push_back(f.path + ": its folder has no row in the table");
            continue;
        }
        const Layer& layer = layers.at(from);
        std::istringstream in(f.text);
        std::string line;
        while (std::getline(in, line)) {
            const auto at = line.find("#include \"");
            // find locates a quoted include anywhere in the line, but the trimmed line must also
            // start with "#include". So an include inside a comment, like the one in viewer/v.cpp,
            // is ignored, while an indented one is checked.
            if (at == std::string::npos || trimmed(line).rfind("#include", 0) != 0) continue;
            // 10 is the length of #include followed by a space and a quote, so start is the first
            // character of the included path.
            const auto start = at + 10;
            const std::string included = line.substr(start, line.find('"', start) - start);
            // A path without '/' is a header in the same folder, such as "b.h" from
            // document/b.cpp, and always passes.
            if (included.find('/') == std::string::npos) continue;  // beside itself
            const std::string to = layer_of(layers, included);
            // The included file's folder is found by the same longest-prefix rule. An include
            // under no row gives an empty folder, which never equals from and is never listed,
            // since names_in drops empty names; so it passes only through "*".
            if (layer.anything || to == from || layer.may_include.count(to) > 0) continue;
            found.push_back(f.path + ": includes " + included);
        }
    }
    return found;
}

// A row of the table of system and library headers: who may include them.
struct HeaderRule {
    std::vector<std::string> headers;  // names; one ending in * stands for all that begin so
    std::vector<std::string> places;   // folders, files, or prefixes ending in *
};

// Unlike read_layers, this keeps every row read_table returns. The first cell holds the header
// names and the second the places that may include them.
std::vector<HeaderRule> read_header_rules(const std::string& markdown) {
    std::vector<HeaderRule> rules;
    for (const auto& cells : read_table(markdown, "<!-- system headers"))
        rules.push_back({names_in(cells[0]), names_in(cells[1])});
    return rules;
}

bool header_matches(const std::string& pattern, const std::string& header) {
    if (pattern.ends_with('*')) return header.starts_with(pattern.substr(0, pattern.size() - 1));
    return header == pattern;
}

bool place_holds(const std::string& place, const std::string& path) {
    // Without '*', a place is an exact file or a folder. The added '/' keeps "tests" from holding
    // "tests_more/t.cpp", which a place of "tests*" would hold.
    if (place.ends_with('*')) return path.starts_with(place.substr(0, place.size() - 1));
    return path == place || path.starts_with(place + "/");
}

// "file: includes <x>" for every angle include a row names whose places do
// not hold the file, and for a .h no row names.
std::vector<std::string> header_violations(const std::vector<HeaderRule>& rules,
                                           const std::vector<SourceFile>& files) {
    std::vector<std::string> found;
    for (const SourceFile& f : files) {
        std::istringstream in(f.text);
        std::string line;
        while (std::getline(in, line)) {
            const std::string code = trimmed(line);
            // Only a line that starts with "#include <" after trimming counts. An indented include
            // is checked, and one after a comment marker is not.
            if (!code.starts_with("#include <")) continue;
            // 10 is the length of "#include <", and the header name runs up to the first '>'.
            const std::string header = code.substr(10, code.find('>') - 10);
            bool named = false, allowed = false;
            // Every row that names the header is consulted, and one allowing place in any of them
            // is enough. A header can therefore be listed in several rows with different places.
            for (const HeaderRule& rule : rules) {
                if (std::none_of(rule.headers.begin(), rule.headers.end(),
                                 [&](const std::string& h) { return header_matches(h, header); }))
                    continue;
                named = true;
                allowed = allowed ||
                          std::any_of(rule.places.begin(), rule.places.end(),
                                      [&](const std::string& p) { return place_holds(p, f.path); });
            }
            // An angle header that no row names passes unless it ends in ".h". So <vector> and
            // <cstdio> pass, while <stdio.h> is reported.
            if (!named && !header.ends_with(".h")) continue;  // the C++ library's own
            if (!named) {
                found.push_back(f.path + ": includes <" + header + ">, which no row names");
            } else if (!allowed) {
                found.push_back(f.path + ": includes <" + header + ">");
            }
        }
    }
    return found;
}

TEST(Layering, TheHeaderCheckerFindsWhatItsTableForbids) {
    // The text also holds a layering table ahead of the system headers table, which shows that
    // read_table starts reading at its own marker.
    const std::vector<HeaderRule> rules = read_header_rules(
        "<!-- layering -->\n| Folder | Holds | May include |\n|---|---|---|\n| a | b | |\n\n"
        "<!-- system headers -->\n| Headers | Only in | Why |\n|---|---|---|\n"
        "| unistd.h, csignal, sys/* | console/terminal/tty_posix.*, tests | POSIX |\n"
        "| cmark-gfm* | tools/markdown_source.cpp | Markdown |\n\nafter\n");
    ASSERT_EQ(rules.size(), 2u);
    const std::vector<SourceFile> files = {
        {"console/terminal/tty_posix.cpp",
         "#include <unistd.h>\n#include <sys/ioctl.h>  // the size\n#include <vector>\n"},
        {"console/terminal/tty_posix.h", "#include <csignal>\n"},
        {"console/terminal/vt_session.cpp", "#include <sys/ioctl.h>\n"},
        {"viewer/a.cpp",
         "  #include <unistd.h>\n// #include <windows.h> in a comment\n#include <csignal>\n"
         "#include <cstdio>\n#include <stdio.h>\n"},
        {"tools/markdown_source.cpp", "#include <cmark-gfm-extension_api.h>\n"},
        {"tools/pellix.cpp", "#include <cmark-gfm.h>\n"},
        {"tests/t.cpp", "#include <unistd.h>\n"},
        {"tests_more/t.cpp", "#include <unistd.h>\n"},
    };
    // tests/t.cpp is held by the place "tests" while tests_more/t.cpp is not. tty_posix.h is held
    // by the prefix "tty_posix.*". The comment mentioning windows.h is not read, and <vector> and
    // <cstdio> pass without being named.
    EXPECT_EQ(
        header_violations(rules, files),
        (std::vector<std::string>{
            "console/terminal/vt_session.cpp: includes <sys/ioctl.h>",
            "viewer/a.cpp: includes <unistd.h>", "viewer/a.cpp: includes <csignal>",
            "viewer/a.cpp: includes <stdio.h>, which no row names",
            "tools/pellix.cpp: includes <cmark-gfm.h>", "tests_more/t.cpp: includes <unistd.h>"}));
}

TEST(Layering, TheCheckerFindsWhatTheTableForbids) {
    const Layers layers = read_layers(
        "<!-- layering -->\n| Folder | Holds | May include |\n|---|---|---|\n"
        "| charset | glyphs | |\n| document | the image | charset |\n"
        "| viewer | the loop | document, charset |\n| tests | tests | * |\n\nafter\n");
    ASSERT_EQ(layers.size(), 4u);
    const std::vector<SourceFile> files = {
        {"document/a.h",
         "#include <vector>\n#include \"charset/utf8.h\"\n#include \"document/b.h\"\n"},
        {"document/b.cpp", "#include \"b.h\"\n#include \"viewer/viewer.h\"\n"},
        {"charset/c.h", "  #include \"document/a.h\"  // upwards\n"},
        {"viewer/v.cpp", "// #include \"tests/t.h\" in a comment\n#include \"document/a.h\"\n"},
        {"tests/t.cpp", "#include \"viewer/viewer.h\"\n"},
        {"stray/s.cpp", ""},
    };
    // "b.h" has no '/' and passes, tests may include viewer through "*", and the commented include
    // in viewer/v.cpp is not read. Only the upward includes and the stray folder are reported, in
    // the order of the files.
    EXPECT_EQ(violations(layers, files),
              (std::vector<std::string>{"document/b.cpp: includes viewer/viewer.h",
                                        "charset/c.h: includes document/a.h",
                                        "stray/s.cpp: its folder has no row in the table"}));
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps the bytes as stored. The extra parentheses keep the first argument from
    // being parsed as a function declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every .cpp and .h of the tree, build folders and hidden ones left out.
std::vector<SourceFile> tree_sources(const fs::path& root) {
    std::vector<SourceFile> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        // Hidden folders and folders whose names start with "build" are pruned before the iterator
        // descends into them, so their sources are never checked.
        if (it->is_directory() && (name.starts_with(".") || name.starts_with("build"))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        // Paths are made relative to root so they compare directly with the folder names in the
        // table.
        files.push_back({fs::relative(it->path(), root).string(), read_all(it->path())});
    }
    return files;
}

TEST(Layering, TheTreeKeepsToTheTable) {
    const fs::path root = PELLIX_SOURCE_DIR;
    const Layers layers = read_layers(read_all(root / "docs/architecture.md"));
    // The lower bounds make the test fail, rather than pass with nothing checked, if the marker or
    // the table's form changes and no rows are read.
    ASSERT_GE(layers.size(), 10u) << "the table in docs/architecture.md was not read";
    const std::vector<SourceFile> files = tree_sources(root);
    ASSERT_GT(files.size(), 50u);
    EXPECT_EQ(violations(layers, files), std::vector<std::string>{});
}

TEST(Layering, TheTreeKeepsToTheTableOfSystemHeaders) {
    const fs::path root = PELLIX_SOURCE_DIR;
    const std::vector<HeaderRule> rules =
        read_header_rules(read_all(root / "docs/architecture.md"));
    ASSERT_GE(rules.size(), 5u) << "the system headers table in docs/architecture.md was not read";
    const std::vector<SourceFile> files = tree_sources(root);
    ASSERT_GT(files.size(), 50u);
    EXPECT_EQ(header_violations(rules, files), std::vector<std::string>{});
    // A place that names nothing in the tree is a row gone stale, or a typo.
    for (const HeaderRule& rule : rules) {
        for (const std::string& place : rule.places) {
            // Each place must hold at least one file of the tree, so a row that now matches
            // nothing fails here instead of quietly allowing nothing.
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const SourceFile& f) {
                return place_holds(place, f.path);
            })) << place;
        }
    }
}

}  // namespace
