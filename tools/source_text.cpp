// The text after the header: UTF-8 characters to code page 437 bytes, and
// the markup in braces.
#include <cstdio>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "tools/source_reader.h"

namespace pellix::source_reader {

namespace {

// True only for a non-empty run of ASCII digits: "12" is, while "" and "1a" are not, so {link 1a}
// goes on to the label test.
bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The markup whose '{' stands at line:column; r.pos is just past it.
void read_markup(Reader& r, int line, int column) {
    // The markup ends at the first '}' after the '{'. A newline before it, or no '}' at all, is an
    // error, and r.pos is left just past the '{', so the rest of the line is read on as text.
    const std::size_t close = r.text.find('}', r.pos);
    const std::size_t newline = r.text.find('\n', r.pos);
    if (close == std::string_view::npos || (newline != std::string_view::npos && newline < close)) {
        r.b.error({line, column},
                  "unterminated markup: '{' without '}' on the same line (write '{{' for a brace)");
        return;
    }
    const std::string_view body = r.text.substr(r.pos, close - r.pos);
    // Counts the body in characters, not bytes, plus one for the '}'. For {link 12} the body has 7
    // characters, so the column moves 8 past the one the caller already added for '{'.
    r.column += static_cast<int>(position_of(body, body.size(), {0, 0}).column) + 1;
    r.pos = close + 1;
    // Style markups are compared with the whole body before it is split into word and argument, so
    // a style code must match exactly, spaces included.
    for (const StyleCode& s : style_codes) {
        if (body == s.markup) {
            r.b.put(static_cast<char>(s.byte), {line, column});
            return;
        }
    }
    // Only the first space splits: in {link intro pick} the word is "link" and the argument "intro
    // pick". Without a space the argument is empty.
    const std::size_t space = body.find(' ');
    const std::string_view word = body.substr(0, space);
    const std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : body.substr(space + 1);
    if (word == "link") {
        const std::size_t blank = arg.find(' ');
        const std::string_view target = arg.substr(0, blank);
        const std::string_view mark =
            blank == std::string_view::npos ? std::string_view{} : arg.substr(blank + 1);
        // Anything after the target but exactly "pick" is refused, a second space too ("intro
        // pick" leaves " pick"). So mark is non-empty only when it is "pick", and that flag is
        // what makes the link a pick.
        if (blank != std::string_view::npos && mark != "pick") {
            r.b.error({line, column},
                      "only 'pick' may follow a link's target: {link intro pick} is a link that "
                      "is meant to be an Alt pick too");
        } else if (all_digits(target)) {
            // Any run of digits: a target too large to exist is still a link.
            put_numbered_link(r.b, target, {line, column}, !mark.empty());
        } else if (is_label_name(target)) {
            put_label_link(r.b, target, {line, column}, !mark.empty());
        } else {
            r.b.error({line, column},
                      "link target must be a line number or a label: {link 12} or {link intro}");
        }
        return;
    }
    if (word == "label") {
        // The whole argument, spaces included, goes to define_label, which judges the name.
        define_label(r.b, arg, {line, column});
        return;
    }
    if (word == "byte") {
        const auto n = parse_number(arg);
        // parse_number gives nothing for a bad number or one over 1000000, so this test alone
        // keeps the byte in 0..255.
        if (!n || *n > 255) {
            r.b.error({line, column}, "byte value must be 0..255: {byte 7} or {byte 0x07}");
            return;
        }
        // The byte is put as given, bypassing the character rules, so a control byte that a typed
        // character may not produce can enter the text this way.
        r.b.put(static_cast<char>(*n), {line, column});
        return;
    }
    r.b.error({line, column}, "unknown markup '{" + std::string(body) + "}'");
}

}  // namespace

// Walks at most i bytes of s. A newline moves to the next line's column 1, and any other character
// moves one column however many bytes it takes. From {1, 1}, "é\nab" with i = 4 gives {2, 2}.
SourcePosition position_of(std::string_view s, std::size_t i, SourcePosition start) {
    SourcePosition p = start;
    // Never asked past the first foreign byte, so it steps over whole characters.
    for (std::size_t k = 0; k < i && k < s.size();) {
        if (s[k] == '\n') {
            ++p.line;
            p.column = 1;
            ++k;
        } else {
            decode_utf8(s, k);
            ++p.column;
        }
    }
    return p;
}

bool check_utf8(std::string_view s, SourcePosition start,
                std::vector<SourceDiagnostic>& diagnostics) {
    std::size_t count = 0;
    // Only the first invalid place is located and shown; the message names that byte and counts
    // the rest.
    const std::size_t at = first_invalid_utf8(s, count);
    if (at == std::string_view::npos) return true;
    const SourcePosition p = position_of(s, at, start);
    char message[160];
    std::snprintf(message, sizeof message,
                  "the source is not valid UTF-8 (byte 0x%02X here%s); save it as UTF-8",
                  static_cast<unsigned>(static_cast<unsigned char>(s[at])),
                  count > 1 ? (", and " + std::to_string(count - 1) + " more").c_str() : "");
    add_diagnostic(diagnostics, diagnostic_at(p.line, p.column, message));
    return false;
}

// Takes decimal, or hex after 0x or 0X, with no sign. "0x1F" gives 31. "0x" alone is too short to
// be hex and fails on the 'x'. A value past 1000000 fails at once, so the long never overflows.
std::optional<long> parse_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    long value = 0;
    for (char ch : s) {
        // 99 marks a character that is a digit in no base, so the test below refuses it; 'a'..'f'
        // are refused in base 10 the same way.
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : 99;
        if (d >= base) return std::nullopt;
        value = value * base + d;
        if (value > 1000000) return std::nullopt;
    }
    return value;
}

void read_text(Reader& r) {
    const std::string_view text = r.text;
    while (r.pos < text.size()) {
        // Each character's position is taken before it is read, so every byte it puts carries
        // where it starts.
        const int line = r.line, column = r.column;
        const char ch = text[r.pos];
        // A lone '\r' is no line end; it falls through and is converted like any other character.
        if (ch == '\n' || (ch == '\r' && r.pos + 1 < text.size() && text[r.pos + 1] == '\n')) {
            r.pos += ch == '\r' ? 2 : 1;
            r.b.put(line_end, {line, column});
            ++r.line;
            r.column = 1;
            continue;
        }
        if (ch == '{') {
            ++r.pos;
            ++r.column;
            // '{{' is the escape for a literal brace; anything else after '{' opens markup.
            if (r.pos < text.size() && text[r.pos] == '{') {
                ++r.pos;
                ++r.column;
                r.b.put('{', {line, column});
            } else {
                read_markup(r, line, column);
            }
            continue;
        }
        if (ch == '\t') {
            ++r.pos;
            ++r.column;
            r.b.put(static_cast<char>(byte_tab), {line, column});
            continue;
        }
        const char32_t u = decode_utf8(text, r.pos);
        ++r.column;
        put_character(
            r.b, u, {line, column},
            r.fix_typography ? CharacterRules::braces_fixing_typography : CharacterRules::braces);
    }
    // Records where the text ended: the position after the last character read.
    r.b.out.end = {r.line, r.column};
}

}  // namespace pellix::source_reader

namespace pellix {

bool character_bytes(Builder& b, char32_t u, SourcePosition at, CharacterRules rules,
                     std::string& bytes) {
    // Typography is fixed for any rules but plain braces, so markdown rules fix it as well.
    const bool fix_typography = rules != CharacterRules::braces;
    // Cleared first, so bytes stays empty on every false return.
    bytes.clear();
    const int byte = cp437_byte_for(u);
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(u));
    // A substitute is looked up only for characters with no code page 437 byte, so a character
    // that has a byte is never replaced.
    const std::string_view plain = byte < 0 ? plain_typography(u) : std::string_view{};
    if (!plain.empty() && fix_typography) {
        bytes = plain;
        return true;
    }
    if (!plain.empty()) {
        b.error(at, std::string("character ") + hex + " has no code page 437 byte; write '" +
                        std::string(plain) + "' (or build with --fix-typography)");
    } else if (byte < 0) {
        b.error(at, std::string("character ") + hex + " has no code page 437 byte");
    } else if (has_meaning(static_cast<std::uint8_t>(byte))) {
        b.error(at, std::string("character ") + hex + " would be read as control byte " +
                        std::to_string(byte) +
                        (rules == CharacterRules::markdown
                             ? std::string()
                             : "; write {byte " + std::to_string(byte) + "} if that is meant"));
    } else {
        bytes.push_back(static_cast<char>(byte));
        return true;
    }
    return false;
}

bool put_character(Builder& b, char32_t u, SourcePosition at, CharacterRules rules) {
    std::string bytes;
    // Nothing is put unless the whole conversion succeeded. Each byte of a substitute such as
    // "..." carries the same position.
    if (!character_bytes(b, u, at, rules, bytes)) return false;
    for (const char c : bytes)
        b.put(c, at);
    return true;
}

std::string_view plain_typography(char32_t u) {
    struct Plain {
        char32_t typographic;
        std::string_view plain;
    };
    static constexpr Plain table[] = {
        {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},   {0x201B, "'"},  {0x2032, "'"},
        {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""},  {0x201F, "\""}, {0x2033, "\""},
        {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},   {0x2013, "-"},  {0x2014, "-"},
        {0x2015, "-"},  {0x2212, "-"},  {0x2026, "..."}, {0x2039, "<"},  {0x203A, ">"},
        {0x2002, " "},  {0x2003, " "},  {0x2009, " "},   {0x202F, " "},
    };
    // Linear search. A character not in the table gives an empty view, which callers read as no
    // substitute.
    for (const Plain& p : table) {
        if (p.typographic == u) return p.plain;
    }
    return {};
}

}  // namespace pellix
