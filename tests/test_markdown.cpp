// Markdown sources: each construct laid out for the 80-column screen, the
// navigation made from the headings, the front matter, and the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/document.h"
#include "tools/extract_source.h"
#include "tools/image_info.h"
#include "tools/image_source.h"
#include "tools/label_names.h"
#include "tools/markdown_source.h"
#include "tools/markup.h"
#include "tools/program_file.h"

namespace pellix {
namespace {

// The compiled text as it can be read in a test: line ends as new lines,
// style codes and links as their markup, other bytes as their glyphs.
std::string readable(std::string_view text) {
    // Walks the compiled bytes once. byte_cr becomes a newline, and a link marker takes the digits
    // after it as its target, shown as "{link 9}". Style codes become their markup, such as "{u}",
    // and every other byte becomes its glyph.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == byte_cr) {
            out += '\n';
        } else if (b == link_marker) {
            std::string digits;
            // The digits are consumed here so they are not shown a second time as glyphs. The
            // bounds check stops at the end of the text.
            while (i + 1 < text.size() && is_digit(static_cast<std::uint8_t>(text[i + 1])))
                digits += text[++i];
            out += "{link " + digits + "}";
        } else if (const StyleCode* s = style_code(b)) {
            out += markup_of(*s);
        } else {
            append_glyph(out, b);
        }
    }
    return out;
}

// The outcome of one conversion. ok is compile_markdown's result, and title and body are the
// readable text split at its first newline. image starts as a fresh DocumentImage on the heap,
// ready to be filled.
struct Converted {
    bool ok = false;
    std::string title;  // the title line without its line end
    std::string body;
    std::vector<SourceDiagnostic> diagnostics;
    std::unique_ptr<DocumentImage> image = std::make_unique<DocumentImage>();
};

// contents sets MarkdownOptions::contents, which the contents menu tests turn on in the way --toc
// does.
Converted convert(const std::string& markdown, bool contents = false) {
    Converted c;
    CompiledText compiled;
    MarkdownOptions options;
    options.contents = contents;
    c.ok = compile_markdown(markdown, *c.image, c.diagnostics, &compiled, options);
    const std::string all = readable(compiled.text);
    // Split at the first line end. Text without one becomes the whole title, and the body is
    // empty.
    const std::size_t end = all.find('\n');
    c.title = all.substr(0, end);
    c.body = end == std::string::npos ? "" : all.substr(end + 1);
    return c;
}

std::string file_text(const std::string& path) {
    std::string bytes, error;
    // A failed read shows up as a test failure but does not stop the test; whatever bytes holds is
    // still returned.
    EXPECT_TRUE(read_file(path, bytes, error)) << path << ": " << error;
    return bytes;
}

std::string messages(const std::vector<SourceDiagnostic>& diagnostics) {
    std::string out;
    // Each diagnostic is formatted under the name "t.md", one per line. Tests can then match
    // "t.md:line:column: severity: words" and count messages by counting newlines.
    for (const std::string& l : diagnostic_lines("t.md", diagnostics))
        out += l + "\n";
    return out;
}

// One case a construct: the Markdown, the body text it gives (after the
// title line), and a piece of the one diagnostic it brings, if any.
TEST(Markdown, LaysEachConstructOutForTheScreen) {
    struct Case {
        const char* name;
        std::string markdown;
        std::string body;
        std::string diagnostic;  // "line:column: severity: words", or empty for none
    } const cases[] = {
        {"a paragraph wraps at 80 columns, joining its source lines",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk\nllll mmmm nnnn oooo pppp qqqq "
         "rrrr\n",
         "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp\n"
         "qqqq rrrr\n",
         ""},
        {"a word wider than a line is broken, with a warning where it starts",
         "x " + std::string(100, 'w') + " y\n",
         "x\n" + std::string(80, 'w') + "\n" + std::string(20, 'w') + " y\n",
         "1:3: warning: a word of 100 columns is wider than the line"},
        {"emphasis, strong and code become the style codes", "Plain *em* **strong** `code`\n",
         "Plain {i}em{/i} {b}strong{/b} {u}code{/u}\n", ""},
        {"headings: level 1 centred over a double rule, level 2 over a single one",
         "# Title\n\n## Part\n\n### Deep\n",
         std::string(37, ' ') + "{u}Title{/u}\n" + std::string(37, ' ') +
             "═════\n\n{u}Part{/u}\n────\n\n{u}Deep{/u}\n",
         ""},
        {"lists: bullets nested by indentation, numbers as written",
         "- a\n  - b\n- c\n\n3. x\n4. y\n", "• a\n  • b\n• c\n\n3. x\n4. y\n", ""},
        {"task lists show their boxes", "- [ ] open\n- [x] done\n", "[ ] open\n[x] done\n", ""},
        {"a block quote has a bar", "> one\n>\n> two\n", "│ one\n│\n│ two\n", ""},
        {"a code block is indented, a TAB to the next stop of eight",
         "```\nif (x)\tgo;\n  two\n```\n", "    if (x)  go;\n      two\n", ""},
        {"a code block indented less lets its widest line fit",
         "```\n" + std::string(78, 'c') + "\n```\n", "  " + std::string(78, 'c') + "\n", ""},
        {"a code line wider than the screen wraps after a '»'",
         "```\n" + std::string(90, 'c') + "\n```\n", std::string(79, 'c') + "»\nccccccccccc\n",
         "2:80: warning: a line of code is 90 columns wide; 80 fit here"},
        {"a table that fits is drawn with boxes, aligned as asked",
         "| a | bb |\n|:-:|--:|\n| 1 | 2 |\n",
         "┌───┬────┐\n│ {u}a{/u} │ {u}bb{/u} │\n├───┼────┤\n│ 1 │  2 │\n└───┴────┘\n", ""},
        {"a table's outside links follow the table", "| [a](https://e.org) |\n|---|\n\nnext\n",
         "┌───┐\n│ {u}a{/u} │\n└───┘\n  → https://e.org\n\nnext\n", ""},
        {"a table too wide becomes 'header: value' lines",
         "| name | text |\n|---|---|\n| one | " + std::string(70, 't') + " |\n| two | z |\n",
         "{u}name{/u}: one\n{u}text{/u}: " + std::string(70, 't') +
             "\n\n{u}name{/u}: two\n{u}text{/u}: z\n",
         "1:1: warning: the table is 81 columns wide; 80 fit here"},
        {"a thematic break is a full-width rule; an image its alt text",
         "x\n\n***\n\n![a cat](c.png)\n",
         "x\n\n" +
             [] {
                 // 80 box-drawing rules, one per screen column, appended one at a time because
                 // each is several bytes in UTF-8.
                 std::string r;
                 for (int i = 0; i < 80; ++i)
                     r += "─";
                 return r;
             }() +
             "\n\n[image: a cat]\n",
         ""},
        {"raw HTML is dropped with a warning naming its line", "x\n\n<div>\ngone\n</div>\n\ny\n",
         "x\n\ny\n", "3:1: warning: raw HTML is dropped (lines 3 to 5)"},
        {"typographic characters get their plain forms", "Curly “q” – and …\n",
         "Curly \"q\" - and ...\n", ""},
        {"other characters without a byte are errors where they stand", "ab\nc ☃ d\n", "ab c d\n",
         "2:3: error: character U+2603 has no code page 437 byte"},
        {"a heading's character is told once, not again for the title", "# T ☃\n", "",
         "1:5: error: character U+2603"},
        {"nor again for the contents menu", "# T\n\n## ☃\n\n## b\n\n## c\n", "",
         "3:4: error: character U+2603"},
        {"a glyph of a byte with a meaning is an error, without brace markup to suggest", "a ♥\n",
         "a\n", "1:3: error: character U+2665 would be read as control byte 3\n"},
        {"an outside link keeps its text and shows its address once after the paragraph",
         "See [site](https://e.org/a) and [again](https://e.org/a).\n",
         "See site and again.\n  → https://e.org/a\n", ""},
        {"a link to a heading leads to its line, GitHub's anchor rules",
         "Go to [it](#part-two-b).\n\n## Part Two: b!\n",
         "Go to {link 3}{u}it{/u}.\n\n{u}Part Two: b!{/u}\n────────────\n", ""},
        {"repeated headings are numbered -1, -2 as on GitHub", "[x](#a-1)\n\n## A\n\n## A\n",
         "{link 6}{u}x{/u}\n\n{u}A{/u}\n─\n\n{u}A{/u}\n─\n", ""},
        {"a link to a missing anchor is an error", "[x](#nowhere)\n", "x\n",
         "1:1: error: link to '#nowhere', but no heading has that anchor"},
    };
    for (const Case& c : cases) {
        const Converted got = convert(c.markdown);
        // An empty expected body skips the body check, for cases that test only their diagnostic.
        if (!c.body.empty()) {
            EXPECT_EQ(got.body, c.body) << c.name;
        }
        const std::string said = messages(got.diagnostics);
        // No expected diagnostic means none at all may be said. Otherwise the piece must appear,
        // and the messages must be exactly one line.
        if (c.diagnostic.empty()) {
            EXPECT_EQ(said, "") << c.name;
        } else {
            EXPECT_NE(said.find("t.md:" + c.diagnostic), std::string::npos) << c.name << "\n"
                                                                            << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << "\n" << said;
        }
        // ok must be false exactly when the expected diagnostic is an error, so a warning alone
        // leaves the conversion successful.
        EXPECT_EQ(got.ok, c.diagnostic.find("error") == std::string::npos) << c.name;
    }
}

// The line each menu pick leads to, as the viewer's index reads the image.
std::vector<int> pick_targets(const DocumentImage& image) {
    // These are the steps the viewer takes: end_position_of finds where the image's text ends,
    // read_title_line reads the title line, and build_index indexes the body that follows it.
    std::uint16_t end = end_position_of(image);
    const TitleInfo title = read_title_line(image, end);
    auto index = std::make_unique<DocumentIndex>();
    build_index(image, title.body_start, end, *index);
    std::vector<int> lines;
    // Picks are numbered from 1, so entry k is where Alt-k leads, and link_target turns it into a
    // line number. With no menu, pick_count is 0 and the list stays empty.
    for (int k = 1; k <= index->pick_count; ++k)
        lines.push_back(
            link_target(text_of(image), index->menu_picks.entries[k], index->last_line));
    return lines;
}

TEST(Markdown, MakesTheContentsMenuFromTheHeadings) {
    // A title and two level-2 headings, which alone is not enough for a menu unless contents is
    // asked for; the case with one more heading is.
    const std::string three = "# Guide\n\nIntro.\n\n## Setup\n\nS.\n\n## Use\n\nU.\n";
    struct Case {
        const char* name;
        std::string markdown;
        bool toc;
        std::string body_start;  // the body's first lines
        std::vector<int> picks;  // the lines Alt-1, Alt-2 ... lead to
    } const cases[] = {
        {"three headings and no --toc: no menu",
         three,
         false,
         std::string(37, ' ') + "{u}Guide{/u}\n" + std::string(37, ' ') + "═════\n\nIntro.\n",
         {}},
        {"--toc: the level-2 headings, numbered, after the title",
         three,
         true,
         std::string(37, ' ') + "{u}Guide{/u}\n" + std::string(37, ' ') +
             "═════\n\n  1{link 9} Setup\n  2{link 14} Use\n\nIntro.\n",
         {9, 14}},
        {"more than three headings: a menu without asking",
         three + "\n## More\n\nM.\n",
         false,
         std::string(37, ' ') + "{u}Guide{/u}\n" + std::string(37, ' ') +
             "═════\n\n  1{link 10} Setup\n  2{link 15} Use\n  3{link 20} More\n\nIntro.\n",
         {10, 15, 20}},
        {"a list of links to headings at the top is the menu",
         "# Guide\n\n- [Use it](#use)\n- [Setup](#setup)\n\n## Setup\n\n## Use\n\n## A\n\n## B\n",
         false,
         std::string(37, ' ') + "{u}Guide{/u}\n" + std::string(37, ' ') +
             "═════\n\n  1{link 10} Use it\n  2{link 7} Setup\n\n{u}Setup{/u}\n",
         {10, 7}},
    };
    for (const Case& c : cases) {
        const Converted got = convert(c.markdown, c.toc);
        EXPECT_TRUE(got.ok) << c.name << "\n" << messages(got.diagnostics);
        // Only the start of the body is compared, since the menu's place under the title is what
        // each case tests.
        EXPECT_EQ(got.body.substr(0, c.body_start.size()), c.body_start) << c.name;
        EXPECT_EQ(pick_targets(*got.image), c.picks) << c.name;
        // Entries are picks of their own number: the review has nothing to say.
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> reviewed;
        MarkdownOptions options;
        options.contents = c.toc;
        // check_markdown runs on a fresh image with the same options, and it must succeed and say
        // nothing at all.
        EXPECT_TRUE(check_markdown(c.markdown, *image, reviewed, options)) << c.name;
        EXPECT_EQ(messages(reviewed), "") << c.name;
    }
}

TEST(Markdown, TakesColoursTitleAndPrintingFromTheFrontMatter) {
    const Converted plain = convert("# The *Guide*\n\ntext\n");
    // The title line carries one character before the title: '#' when the front matter sets no
    // printing, 'f' with "print: file" below. The heading's emphasis is dropped from the title.
    EXPECT_EQ(plain.title, "#The Guide");
    EXPECT_EQ(plain.image->status_colour, 0x0A);
    EXPECT_EQ(plain.image->text_colour, 0x1F);
    EXPECT_EQ(plain.image->highlight_colour, 0x1E);

    const Converted front = convert(
        "---\ntitle: \"Notes “one”\"\nprint: file\ntext: white on red\n---\n# Heading\n\ntext\n");
    EXPECT_TRUE(front.ok) << messages(front.diagnostics);
    EXPECT_EQ(front.title, "fNotes \"one\"");
    EXPECT_EQ(front.image->text_colour, 0x4F);
    // The front matter here sets only the text colour, so the status colour keeps its default.
    EXPECT_EQ(front.image->status_colour, 0x0A);
    // A printed document gets no control bytes for its marks.
    EXPECT_EQ(convert("---\nprint: printer\n---\n- [a](https://e.org)\n").body,
              "∙ a\n    -> https://e.org\n");

    // Bad values are told as in a source of our own, at the value.
    const Converted bad =
        convert("---\ntext: purple\nhighlight: 300\nprint: always\nlayout: post\n---\nx\n");
    EXPECT_FALSE(bad.ok);
    const std::string said = messages(bad.diagnostics);
    EXPECT_NE(said.find("t.md:2:7: error: colour 'text': unknown colour 'purple'"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("t.md:3:12: error: colour 'highlight' must be 0..255"), std::string::npos)
        << said;
    EXPECT_NE(said.find("t.md:4:8: error: 'print' must be 'printer', 'file' or 'no'"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("t.md:5:1: warning: unknown header line 'layout: post'"), std::string::npos)
        << said;
    // Lines are counted from the top of the file, front matter and all.
    EXPECT_NE(convert("---\ntitle: x\n---\n\nsnow ☃\n").diagnostics.at(0).line, 0);
    EXPECT_EQ(convert("---\ntitle: x\n---\n\nsnow ☃\n").diagnostics.at(0).line, 5);
}

TEST(Markdown, NamesTheLargestSectionsOfADocumentTooLarge) {
    std::string md = "# Big\n\n## Small\n\nshort\n\n";
    for (const char* part : {"Huge", "Middle"}) {
        md += std::string("## ") + part + "\n\n";
        for (int i = 0; i < (part[0] == 'H' ? 100 : 50); ++i)
            md += std::string(70, 'x') + "\n\n";
    }
    const Converted got = convert(md);
    EXPECT_FALSE(got.ok);
    const std::string said = messages(got.diagnostics);
    EXPECT_NE(said.find("bytes too many; the largest sections: 'Huge' (line 7, "),
              std::string::npos)
        << said;
    // The largest sections are named largest first, so Huge comes before Middle.
    EXPECT_LT(said.find("'Huge'"), said.find("'Middle' (line 209"));
}

// What no viewer could show is cut before cmark-gfm reads it: nesting past
// the 20 levels the screen shows, a table's rows past what a document holds,
// cells past a row's table. Places in the source stay right after a cut.
TEST(Markdown, CutsWhatNoViewerCouldShowBeforeReadingIt) {
    std::string stairs;  // nesting made by indentation, which no cut reaches
    for (int i = 0; i < 24; ++i)
        stairs += std::string(2 * static_cast<std::size_t>(i), ' ') + "- x\n";
    std::string rows;
    for (int i = 0; i < 5002; ++i)
        rows += "|1|2|\n";
    // "é" is two bytes but one column, and each link is 8 columns. The first link starts at column
    // 3, the 900th at 3 + 899 × 8 = 7195, and the snowman at 3 + 900 × 8 = 7203. This shows places
    // are counted in characters along a very long line.
    std::string links = "\u00e9 ";
    for (int i = 0; i < 900; ++i)  // each an error, all kept
        links += "[a](#x) ";
    struct Case {
        const char* name;
        std::string markdown;
        std::string body;               // the start of the body, or empty for any
        std::vector<std::string> said;  // pieces of the messages, in order
    } const cases[] = {
        {"quotes past 20 levels, the text after them in its place",
         std::string(25, '>') + " caf\u2603\n" + std::string(23, '>') + " x\n",
         "",
         {"t.md:1:21: warning: quotes and lists nested deeper than 20 levels are shown at the "
          "20th (on 2 lines)",
          "t.md:1:30: error: character U+2603"}},
        {"lists nested by indentation past 20 levels",
         stairs,
         "",
         {"t.md:21:41: warning: quotes and lists nested deeper than 20 levels"}},
        {"cells past the header's, which cmark-gfm drops, cut first",
         "|a|b|\n|-|-|\n|1|2|3|4|\n",
         "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\xac",
         {}},
        {"rows past a document's cells",
         "|a|b|\n|-|-|\n" + rows,
         "",
         {"t.md:1000:1: warning: the document is full here",
          "t.md:5004:1: warning: the table has more cells than a document holds (10000); its 1 row "
          "from here on is left out"}},
        {"a table wider than cmark-gfm reads quickly is its text",
         "t\n" +
             [] {
                 std::string d;
                 for (int i = 0; i < 1001; ++i)
                     d += "|-";
                 return d + "|\n";
             }(),
         "t\n|-|-|-|",
         {"t.md:2:1: warning: a table of more than 1000 columns is read as text"}},
        {"places along a long line of links",
         links + "\u2603\n",
         "",
         {"t.md:1:3: error: link to '#x'", "t.md:1:7195: error: link to '#x'",
          "t.md:1:7203: error: character U+2603"}},
    };
    for (const Case& c : cases) {
        const Converted got = convert(c.markdown);
        const std::string said = messages(got.diagnostics);
        // An empty expected body matches any body, since every string starts with the empty
        // string.
        EXPECT_TRUE(got.body.starts_with(c.body)) << c.name << "\n" << got.body.substr(0, 200);
        std::size_t from = 0;
        // Each piece is searched for from where the previous one was found, so the pieces must
        // appear in this order. A missing piece leaves the search point unchanged, so later pieces
        // are still checked.
        for (const std::string& piece : c.said) {
            const std::size_t at = said.find(piece, from);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << piece << "\n"
                                             << said.substr(0, 2000);
            from = at == std::string::npos ? from : at;
        }
        // find and rfind agree only when the nesting warning appears at most once, so deep nesting
        // is told once per document, not once per line.
        EXPECT_EQ(said.find("nested deeper"), said.rfind("nested deeper")) << c.name;
    }
}

// Markdown cannot mark a link as a pick: a link the viewer makes one is taken
// as meant, and only links no key reaches are warned about.
TEST(Markdown, WarnsOnlyAboutLinksNoKeyReaches) {
    std::string md = "Intro [b](#b).\n\n";
    for (int i = 0; i < 9; ++i)
        md += "Link [" + std::to_string(i) + "](#b).\n\n";
    md += "## B\n";
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(check_markdown(md, *image, diagnostics));
    EXPECT_EQ(messages(diagnostics),
              "t.md:19:6: warning: readers cannot follow this link: only a menu entry (a digit 1 "
              "to 9 right before the link) or one of the picks Alt-1..9 (the first nine links of "
              "lines 1 to 99) can be followed\n");
}

// Extract gives our own format, labels named after the headings, and
// building that gives the same image.
TEST(Markdown, ExtractsToTheBraceFormat) {
    const Converted got = convert("# Guide\n\n- [Set it up](#set-it-up)\n\n## Set it up\n\nx\n");
    ASSERT_TRUE(got.ok) << messages(got.diagnostics);
    // The extracted text starts with a comment line holding the given words and another holding
    // the format note. The settings follow, from "status:" on.
    const std::string source = extract_source(*got.image, "Extracted from guide");
    EXPECT_EQ(source.substr(0, source.find("status:")),
              "; Extracted from guide\n; " + std::string(extract_format_note) + "\n");
    // The menu entry's link and the heading's label both take the anchor "set-it-up" as their
    // name.
    EXPECT_NE(source.find("  1{link set-it-up} Set it up\n"), std::string::npos) << source;
    EXPECT_NE(source.find("{u}Set it up{/u}{label set-it-up}\n"), std::string::npos) << source;
    auto again = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    ASSERT_TRUE(compile_source(source, *again, diagnostics));
    // Compiling the extracted source must give an image byte for byte equal to the first, compared
    // over all of DocumentImage.
    EXPECT_EQ(0, std::memcmp(again.get(), got.image.get(), sizeof(DocumentImage)));
}

// The before-and-after example of docs/user/markdown.md is what the tool
// makes: its first Markdown block gives the text of the block after it.
TEST(Markdown, GivesTheDocumentedExample) {
    const std::string page = file_text(std::string(PELLIX_SOURCE_DIR) + "/docs/user/markdown.md");
    // Finds the fence line at or after from and returns the text up to the next closing fence,
    // with its last newline kept. It also returns the position just past that closing fence: end
    // is the '\n' before it, and "\n```\n" is 5 bytes.
    auto block = [&](std::size_t from, std::string_view fence) {
        const std::size_t start = page.find(std::string(fence) + "\n", from);
        const std::size_t end = page.find("\n```\n", start);
        EXPECT_NE(end, std::string::npos);
        return std::pair{page.substr(start + fence.size() + 1, end + 1 - start - fence.size() - 1),
                         end + 5};
    };
    const auto [markdown, after] = block(0, "```markdown");
    const auto [shown, unused] = block(after, "```");
    const Converted got = convert(markdown);
    ASSERT_TRUE(got.ok) << messages(got.diagnostics);
    // On screen the markup is not shown.
    std::string screen;
    for (std::size_t i = 0; i < got.body.size(); ++i) {
        // Brace markup is skipped from '{' to its '}', and the loop's ++i then steps past the '}'.
        if (got.body[i] == '{') {
            i = got.body.find('}', i);
            continue;
        }
        screen += got.body[i];
    }
    EXPECT_EQ(screen, shown);
    EXPECT_EQ(got.title, "fLantern Club: Members' Notes");
}

// The Markdown files Debian packages installed here: each converts, or fails
// with an error of size, of a character or of a missing anchor; and every
// link lands on the line of the heading its label was named after.
TEST(Markdown, ConvertsTheReadmesOnThisMachine) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code overloads keep a missing or unreadable folder from throwing, and the loop
    // stops at the first error.
    for (auto it = std::filesystem::recursive_directory_iterator("/usr/share/doc", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename() == "README.md" && it->is_regular_file(ec)) files.push_back(*it);
    }
    if (files.empty()) GTEST_SKIP() << "no README.md under /usr/share/doc";
    // Sorting fixes which files are taken, so runs on the same machine check the same 60 files.
    std::sort(files.begin(), files.end());
    constexpr std::size_t most = 60;  // enough kinds of file, little time
    if (files.size() > most) files.resize(most);
    int built = 0;
    for (const auto& path : files) {
        std::string source, error;
        // A file that cannot be read within source_size_limit is skipped, not failed.
        if (!read_file(path.string(), source, error, source_size_limit)) continue;
        auto image = std::make_unique<DocumentImage>();
        std::vector<SourceDiagnostic> diagnostics;
        CompiledText compiled;
        const bool ok = compile_markdown(source, *image, diagnostics, &compiled);
        for (const SourceDiagnostic& d : diagnostics) {
            // Only errors are examined. They must be of the kinds a foreign README may cause:
            // size, character, a missing anchor, or invalid UTF-8. Any other error fails with its
            // file and line.
            if (d.severity != Severity::error) continue;
            const std::string& m = d.message;
            EXPECT_TRUE(m.starts_with("the text is ") || m.starts_with("the body has ") ||
                        m.starts_with("character U+") || m.starts_with("link to '#") ||
                        m.starts_with("the source is not valid UTF-8"))
                << path << ":" << d.line << ": " << m;
        }
        if (!ok) continue;
        ++built;
        const ImageFigures figures = figures_of(*image);
        // The image must hold one link for each link the compiler recorded, so the two lists can
        // be walked in step.
        ASSERT_EQ(figures.links.size(), compiled.links.size()) << path;
        std::uint16_t end = end_position_of(*image);
        const TitleInfo title = read_title_line(*image, end);
        auto index = std::make_unique<DocumentIndex>();
        build_index(*image, title.body_start, end, *index);
        for (std::size_t i = 0; i < figures.links.size(); ++i) {
            ASSERT_TRUE(figures.links[i].valid) << path << ": link " << i;
            // A link's target is a line number. label_from_words builds a label from that line's
            // text, between its start and the next line's start. The compiled label must begin
            // with those words, which leaves room for a suffix such as a repeated heading's -1.
            const int line = std::stoi(figures.links[i].target);
            TakenNames fresh;
            const std::string words =
                label_from_words(text_of(*image), index->line_table.entries[line],
                                 index->line_table.entries[line + 1], "section", fresh);
            EXPECT_EQ(compiled.links[i].label.rfind(words, 0), 0u)
                << path << ": link " << i << " to " << compiled.links[i].label << " lands on "
                << words;
        }
    }
    // At least one README must have built, so a machine on which every file fails cannot pass with
    // nothing checked.
    EXPECT_GT(built, 0);
}

}  // namespace
}  // namespace pellix
