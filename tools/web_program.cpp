/*
 * Reads, replaces and builds the base64 WebAssembly engine held in one script element of an HTML
 * page. find_engine brackets the text between the engine element's opening tag and the next
 * closing script tag. web_page_engine decodes that text, with_web_engine swaps in a newly encoded
 * module, and build_web_page chains them around find_the_image and replace_image to patch the
 * document image inside the module. make_web_page fills a template's placeholders to make the
 * engine page, and engine_fits sorts an input file into page, program, module or other to explain
 * a mismatch.
 */
#include "tools/web_program.h"

#include <cstdint>

#include "tools/program_file.h"

namespace pellix {

namespace {

// A program holds the engine element's text among its strings (pellix
// itself does), but never begins with a doctype.
constexpr std::string_view doctype = "<!DOCTYPE html>";

// What every WebAssembly module starts with: "\0asm" and version 1.
constexpr std::string_view wasm_magic{"\0asm\x01\0\0\0", 8};

// The standard base64 alphabet: each character's index is its six-bit value, and value_of below is
// the inverse.
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// '=' gives -1 here, so padding is accepted only where base64_decode checks for it before calling
// this.
int value_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Where the engine's base64 text lies in the page.
bool find_engine(std::string_view page, std::size_t& begin, std::size_t& end) {
    // Only the first engine element counts, and its end is the first closing script tag after the
    // opening tag.
    const std::size_t open = page.find(web_engine_open);
    if (open == std::string_view::npos) return false;
    // begin and end bracket only the base64 text, without either tag, so substr(begin, end -
    // begin) is the encoded module.
    begin = open + web_engine_open.size();
    end = page.find(web_engine_close, begin);
    return end != std::string_view::npos;
}

bool replace_once(std::string& text, std::string_view name, std::string_view by,
                  std::string& error) {
    const std::size_t at = text.find(name);
    // Searching again from at + 1 finds a second copy even when it overlaps the first, so a
    // missing or repeated placeholder is refused.
    if (at == std::string::npos || text.find(name, at + 1) != std::string::npos) {
        error = "the page template must hold " + std::string(name) + " exactly once";
        return false;
    }
    // Only this copy is replaced, and the inserted text is not searched again here; a later call
    // on the same text would search it.
    text.replace(at, name.size(), by);
    return true;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Each started group of three bytes becomes four characters: 10 bytes reserve (12 / 3) * 4 =
    // 16.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes are packed into 24 bits and cut into four six-bit indexes from the top;
        // "Man" gives 0x4D616E, indexes 19, 22, 5, 46, "TWFu". The uint8_t casts keep chars above
        // 127 from sign-extending.
        const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One leftover byte gives two characters and "==", two give three and "="; "M" (0x4D) gives
    // indexes 19 and 16, "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool base64_decode(std::string_view wrapped, std::string& bytes) {
    // bytes is emptied first, so after a failure it may hold part of a decode rather than the
    // caller's old content.
    bytes.clear();
    // The white space of HTML (and of atob()).
    std::string text;
    text.reserve(wrapped.size());
    for (const char c : wrapped) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') text += c;
    }
    // Once white space is dropped the text must be whole groups of four; an empty text passes and
    // gives no bytes.
    if (text.size() % 4 != 0) return false;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // '=' counts as padding only in the third or fourth place of the final group.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // Padding must run to the end of the group: "TQ=A" is refused while "TQ==" is
            // accepted.
            if (padding > 0) return false;  // data after padding
            v[k] = value_of(c);
            if (v[k] < 0) return false;
        }
        // Each padding character drops one output byte, so "TQ==" (padding 2) gives only the top
        // byte 0x4D.
        const std::uint32_t n =
            static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        bytes += static_cast<char>(n >> 16);
        if (padding < 2) bytes += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(n & 0xFF);
    }
    return true;
}

// A page needs the doctype at its very start as well as an engine element with a closing tag.
bool is_web_page(std::string_view file) {
    std::size_t begin = 0, end = 0;
    return file.starts_with(doctype) && find_engine(file, begin, end);
}

bool web_page_engine(std::string_view page, std::string& wasm, std::string& error) {
    std::size_t begin = 0, end = 0;
    if (!page.starts_with(doctype) || !find_engine(page, begin, end)) {
        error = "no engine in this page; is it a pellix web viewer?";
        return false;
    }
    // Not finding the engine and failing to decode it give different messages; after a decode
    // failure wasm may hold partial bytes.
    if (!base64_decode(page.substr(begin, end - begin), wasm)) {
        error = "the engine of this page is damaged (not base64)";
        return false;
    }
    return true;
}

std::string with_web_engine(std::string_view page, std::string_view wasm) {
    std::size_t begin = 0, end = 0;
    // A page without an engine element comes back unchanged; otherwise everything outside the
    // base64 text, both tags included, is kept.
    if (!find_engine(page, begin, end)) return std::string(page);
    std::string out(page.substr(0, begin));
    out += base64_encode(wasm);
    out += page.substr(end);
    return out;
}

bool viewer_bytes(std::string_view file, std::string& bytes, std::string& error) {
    if (!is_web_page(file)) {
        bytes = std::string(file);
        return true;
    }
    return web_page_engine(file, bytes, error);
}

bool build_web_page(std::string_view engine_page, const DocumentImage& image, std::string& page,
                    std::string& error) {
    std::string wasm;
    std::size_t offset = 0;
    // The engine must decode and begin with the module magic and version before find_the_image
    // locates the offset that replace_image overwrites.
    if (!web_page_engine(engine_page, wasm, error)) return false;
    if (!wasm.starts_with(wasm_magic)) {
        error = "the engine of this page is no WebAssembly module";
        return false;
    }
    if (!find_the_image(wasm, offset, error)) return false;
    replace_image(wasm, offset, image);
    page = with_web_engine(engine_page, wasm);
    return true;
}

bool engine_fits(std::string_view file, bool web, std::string& error) {
    if (web) {
        // With web set only an engine page fits, otherwise only an executable program; the message
        // says what file is instead, a web page being recognised before a bare module.
        if (is_web_page(file)) return true;
        error = is_executable_program(file)
                    ? "is a viewer program; a page (--web) is built from an engine page such "
                      "as pellix-engine.html"
                    : "is not a pellix web page; a page (--web) is built from an engine page "
                      "such as pellix-engine.html";
        return false;
    }
    if (is_executable_program(file)) return true;
    error = is_web_page(file)
                ? "is a web page; a program is built from a viewer program (for a page, "
                  "build with --web)"
            : file.starts_with(wasm_magic)
                ? "is a WebAssembly module; a program is built from a viewer program"
                : "is not a program; a program is built from a viewer program";
    return false;
}

bool make_web_page(std::string_view page_template, std::string_view style,
                   std::string_view engine_script, std::string_view page_script,
                   std::string_view wasm, std::string& page, std::string& error) {
    // Both scripts are checked for the exact text "</script" before anything is substituted, so a
    // refused script leaves page untouched.
    for (std::string_view script : {engine_script, page_script}) {
        if (script.find("</script") != std::string_view::npos) {
            error = "a script holds </script and would end its element early";
            return false;
        }
    }
    page = std::string(page_template);
    // The engine goes in last: nothing after it can match inside its text.
    return replace_once(page, "@STYLE@", style, error) &&
           replace_once(page, "@ENGINE_SCRIPT@", engine_script, error) &&
           replace_once(page, "@PAGE_SCRIPT@", page_script, error) &&
           replace_once(page, "@ENGINE@", base64_encode(wasm), error);
}

}  // namespace pellix
