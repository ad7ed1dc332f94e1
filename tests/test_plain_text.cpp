/*
 * Checks that write_plain_text turns a compiled document image back into UTF-8 text. The title
 * line is dropped, tabs become eight blanks, link markers and style codes are left out, and
 * control bytes and box characters come out as their UTF-8 glyphs. Output reaches the caller
 * through a callback with a context pointer, which the helper points at a string.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/image_source.h"
#include "viewer/plain_text.h"

namespace pellix {
namespace {

// Compiles with all colours zero, since only the text matters here; each chunk the callback gets
// is appended to the string passed as context.
std::string plain_text_of(const std::string& source_text) {
    auto image = std::make_unique<DocumentImage>();
    std::vector<SourceDiagnostic> diagnostics;
    EXPECT_TRUE(compile_text(source_text, 0, 0, 0, *image, diagnostics)) << source_text;
    std::string out;
    write_plain_text(
        *image,
        [](const char* b, std::size_t n, void* s) { static_cast<std::string*>(s)->append(b, n); },
        &out);
    return out;
}

TEST(PlainText, TheBodyAsUtf8) {
    struct Case {
        const char* name;
        std::string source;
        std::string text;
    } const cases[] = {
        {"lines", "one\ntwo\n", "one\ntwo\n"},
        {"title line left out", "fThe title\nbody\n", "body\n"},
        {"tabs as eight blanks", "a\tb\n", "a        b\n"},
        {"links and styles left out", "1{link 40} Go {b}now{/b}\n", "1 Go now\n"},
        {"digits behind a style code stay", "x{byte 15}{b}12\n", "x12\n"},
        {"box drawing", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n",
         "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n"},
        {"control glyphs", "{byte 1}{byte 24}\n", "\xe2\x98\xba\xe2\x86\x91\n"},
        {"no final line end", "a\nb", "a\nb"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain_text_of(c.source), c.text);
    }
}

// Three hundred lines, each with a tab and a three-byte box character, so the whole text must come
// through in order with every tab expanded.
TEST(PlainText, LongTextsComeOutWhole) {
    std::string source, expected;
    for (int i = 0; i < 300; ++i) {
        source.append("\t").append(std::to_string(i)).append(" \xe2\x94\x80\n");
        expected.append("        ").append(std::to_string(i)).append(" \xe2\x94\x80\n");
    }
    EXPECT_EQ(plain_text_of(source), expected);
}

}  // namespace
}  // namespace pellix
