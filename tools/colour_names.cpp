/*
 * Turns colour words such as "white on blue" into an attribute byte and back. read_colour_names
 * splits the text into blank-separated words that keep their byte offsets, finds the single "on",
 * and looks up each side with colour_of, which tries the sixteen standard names before the
 * aliases. colour_words writes names that read back as the same byte. A failure carries the offset
 * of the word at fault and a message that quotes the source bytes.
 */
#include "tools/colour_names.h"

#include <cstdio>
#include <vector>

namespace pellix {

namespace {

struct Alias {
    std::string_view name;
    std::uint8_t colour;
};

// Other ways people name the same colours.
constexpr Alias aliases[] = {
    {"light gray", 7},     {"dark gray", 8},     {"bright black", 8}, {"bright blue", 9},
    {"bright green", 10},  {"bright cyan", 11},  {"bright red", 12},  {"bright magenta", 13},
    {"bright yellow", 14}, {"bright white", 15},
};

struct Word {
    std::string_view text;
    // Byte offset of the word's first character in the original text, used for error positions and
    // to cut spans.
    std::size_t at = 0;
};

// Lowers ASCII only; any other byte, including UTF-8 bytes, passes through unchanged.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The words lower-cased and joined by single spaces.
std::string joined(const std::vector<Word>& words, std::size_t from, std::size_t to) {
    std::string s;
    for (std::size_t i = from; i < to; ++i) {
        if (i > from) s += ' ';
        for (char c : words[i].text)
            s += lower(c);
    }
    return s;
}

// Matches exactly, so the name must already be lower-case with single spaces, as joined makes it;
// returns -1 when neither table has it.
int colour_of(std::string_view name) {
    for (int n = 0; n < 16; ++n) {
        if (colour_names[n] == name) return n;
    }
    for (const Alias& a : aliases) {
        if (a.name == name) return a.colour;
    }
    return -1;
}

// The words as written, for a message: anything but printable ASCII as \xNN.
std::string quoted(std::string_view text) {
    std::string s = "'";
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            s += c;
        } else {
            char hex[8];
            // Upper-case hex, so a tab between two words shows as \x09.
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(b));
            s += hex;
        }
    }
    return s + "'";
}

NamedAttribute failure(std::size_t at, std::string why) {
    NamedAttribute r;
    r.error_at = at;
    r.error = std::move(why);
    return r;
}

}  // namespace

std::string colour_name_help() {
    std::string s = "the colours are ";
    for (int n = 0; n < 16; ++n) {
        if (n > 0) s += ", ";
        s += colour_names[n];
    }
    return s + " ('bright' may stand for 'light', 'gray' for 'grey'), as in 'white on blue'";
}

NamedAttribute read_colour_names(std::string_view text) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        words.push_back({text.substr(i, end - i), i});
        i = end;
    }
    if (words.empty()) return failure(0, "no colour given");
    // on starts at words.size(), meaning no "on" was found; a second "on" is rejected instead of
    // one of them being chosen.
    std::size_t on = words.size();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (joined(words, i, i + 1) != "on") continue;
        if (on != words.size())
            return failure(words[i].at, "one 'on' only: foreground on background");
        on = i;
    }
    if (on == 0) return failure(words[0].at, "missing a colour before 'on'");
    if (on + 1 == words.size()) return failure(words[on].at, "missing a colour after 'on'");
    const int foreground = colour_of(joined(words, 0, on));
    // Cuts the original text from the first word's start to the last word's end, so the message
    // keeps the writer's case and inner blanks.
    const auto span = [&](std::size_t from, std::size_t to) {
        return text.substr(words[from].at,
                           words[to - 1].at + words[to - 1].text.size() - words[from].at);
    };
    if (foreground < 0) return failure(words[0].at, "unknown colour " + quoted(span(0, on)));
    int background = 0;
    // Without "on", on equals words.size(): the whole text is the foreground and the background
    // stays 0, black.
    if (on < words.size()) {
        background = colour_of(joined(words, on + 1, words.size()));
        if (background < 0)
            return failure(words[on + 1].at,
                           "unknown colour " + quoted(span(on + 1, words.size())));
    }
    NamedAttribute r;
    r.ok = true;
    // "White ON Blue" gives foreground 15 and background 1, so 1 * 16 + 15 = 31 (0x1F).
    r.attribute = static_cast<std::uint8_t>(background * 16 + foreground);
    return r;
}

std::string colour_words(std::uint8_t attribute) {
    // The low nibble is the foreground and the high nibble the background, so 0x1F gives "white on
    // blue".
    return std::string(colour_names[attribute & 15]) + " on " +
           std::string(colour_names[attribute >> 4]);
}

}  // namespace pellix
