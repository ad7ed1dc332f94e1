// The includes of the tree against the layering table of docs/architecture.md.
#include <gtest/gtest.h>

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

struct Layer {
    std::set<std::string> may_include;
    bool anything = false;
};
using Layers = std::map<std::string, Layer>;  // by folder

std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The rows of the first table after the "layering" comment.
Layers read_layers(const std::string& markdown) {
    Layers layers;
    std::istringstream in(markdown.substr(markdown.find("<!-- layering")));
    std::string line;
    bool in_table = false;
    while (std::getline(in, line)) {
        if (line.rfind('|', 0) != 0) {
            if (in_table) break;
            continue;
        }
        in_table = true;
        std::vector<std::string> cells;
        std::istringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|'))
            cells.push_back(trimmed(cell));
        if (cells.size() < 3 || cells[0] == "Folder" || cells[0].starts_with("-")) continue;
        Layer& layer = layers[cells[0]];
        std::istringstream allowed(cells[2]);
        std::string name;
        while (std::getline(allowed, name, ',')) {
            name = trimmed(name);
            if (name == "*") layer.anything = true;
            if (!name.empty()) layer.may_include.insert(name);
        }
    }
    return layers;
}

// The folder of the table a path lies in: the longest that is a prefix.
std::string layer_of(const Layers& layers, const std::string& path) {
    std::string best;
    for (const auto& [folder, layer] : layers) {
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
        if (from.empty()) {
            found.push_back(f.path + ": its folder has no row in the table");
            continue;
        }
        const Layer& layer = layers.at(from);
        std::istringstream in(f.text);
        std::string line;
        while (std::getline(in, line)) {
            const auto at = line.find("#include \"");
            if (at == std::string::npos || trimmed(line).rfind("#include", 0) != 0) continue;
            const auto start = at + 10;
            const std::string included = line.substr(start, line.find('"', start) - start);
            if (included.find('/') == std::string::npos) continue;  // beside itself
            const std::string to = layer_of(layers, included);
            if (layer.anything || to == from || layer.may_include.count(to) > 0) continue;
            found.push_back(f.path + ": includes " + included);
        }
    }
    return found;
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
    EXPECT_EQ(violations(layers, files),
              (std::vector<std::string>{"document/b.cpp: includes viewer/viewer.h",
                                        "charset/c.h: includes document/a.h",
                                        "stray/s.cpp: its folder has no row in the table"}));
}

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Layering, TheTreeKeepsToTheTable) {
    const fs::path root = PELLIX_SOURCE_DIR;
    const Layers layers = read_layers(read_all(root / "docs/architecture.md"));
    ASSERT_GE(layers.size(), 10u) << "the table in docs/architecture.md was not read";
    std::vector<SourceFile> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.starts_with(".") || name.starts_with("build"))) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        files.push_back({fs::relative(it->path(), root).string(), read_all(it->path())});
    }
    ASSERT_GT(files.size(), 50u);
    EXPECT_EQ(violations(layers, files), std::vector<std::string>{});
}

}  // namespace
