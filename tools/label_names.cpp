// Label names made from the words of a line, for extract's labels and the
// Markdown reader's headings alike.
#include "tools/label_names.h"

#include <cctype>
#include <vector>

namespace pellix {

std::string label_from_words(TextView text, int from, int to, const std::string& fallback,
                             TakenNames& taken) {
    struct Token {
        std::string text;
        int gap = 0;  // bytes between it and the token before
    };
    std::vector<Token> tokens(1);
    for (int p = from; p < to;) {
        const TextStep step = text_step(text, p);
        p = step.next;
        // Style codes, and a link with its digits, are no words.
        if (step.piece == Piece::link || step.piece == Piece::style) continue;
        const std::uint8_t b = step.byte;
        if (b < 128 && std::isalnum(b)) {
            tokens.back().text.push_back(static_cast<char>(std::tolower(b)));
        } else if (tokens.back().text.empty()) {
            ++tokens.back().gap;
        } else {
            tokens.push_back(Token{{}, 1});
        }
    }
    std::vector<std::string> words;
    bool spaced = false;  // the word before is made of single letters
    for (const Token& t : tokens) {
        // A name starts with a letter; numbers after the first word stay.
        if (t.text.empty() ||
            (words.empty() && !std::isalpha(static_cast<unsigned char>(t.text[0])))) {
            spaced = false;
            continue;
        }
        const bool single =
            t.text.size() == 1 && std::isalpha(static_cast<unsigned char>(t.text[0]));
        if (single && spaced && t.gap == 1) {
            words.back() += t.text;
            continue;
        }
        spaced = single;
        words.push_back(t.text);
    }
    std::string name;
    for (std::size_t i = 0; i < words.size() && i < 3; ++i)
        name += (i ? "-" : "") + words[i];
    if (name.empty()) name = fallback;
    std::string unique = name;
    if (taken.names.contains(unique)) {
        int& k = taken.next_number.try_emplace(name, 2).first->second;
        do {
            unique = name + "-" + std::to_string(k++);
        } while (taken.names.contains(unique));
    }
    taken.names.insert(unique);
    return unique;
}

}  // namespace pellix
