/*
 * Splits text with inline colour tags into runs of one colour, or strips it to the characters a
 * reader sees. Both results are built from one token list that covers the source without gaps and
 * marks the tags that found a partner. Paired tags only change the colour, while a tag without a
 * partner stays in the text, so both results hold the same characters.
 */
#include "engine/text_markup.hpp"

#include <optional>

namespace engine {

namespace {

struct Token {
    enum Kind { Plain, Open, Close } kind = Plain;
    size_t begin = 0, end = 0; // the characters of the token in the source text
    Color color{};
    bool matched = false; // a tag with a partner; unmatched tags read as plain text
};

std::optional<int> HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return std::nullopt;
}

// "<color=#RRGGBB>" or "<color=#RRGGBBAA>" at `at`: the colour and the tag's length.
std::optional<std::pair<Color, size_t>> OpenTag(std::string_view s, size_t at) {
    constexpr std::string_view kHead = "<color=#";
    if (s.substr(at, kHead.size()) != kHead) return std::nullopt;
    // The test asks whether the optional holds a value, so the digit 0 counts like the others.
    size_t digits = 0;
    while (at + kHead.size() + digits < s.size() && HexDigit(s[at + kHead.size() + digits])) ++digits;
    size_t close = at + kHead.size() + digits;
    if ((digits != 6 && digits != 8) || close >= s.size() || s[close] != '>') return std::nullopt;
    float channel[4] = {1, 1, 1, 1};
    // Two digits make one channel: "80" gives 8 * 16 + 0 = 128, or about 0.502. With six digits
    // the loop ends after blue and alpha keeps its 1.
    for (size_t i = 0; i < digits / 2; ++i) {
        size_t p = at + kHead.size() + 2 * i;
        channel[i] = static_cast<float>(*HexDigit(s[p]) * 16 + *HexDigit(s[p + 1])) / 255.0f;
    }
    return std::pair{Color{channel[0], channel[1], channel[2], channel[3]}, close + 1 - at};
}

std::vector<Token> Tokenize(std::string_view s) {
    constexpr std::string_view kClose = "</color>";
    std::vector<Token> tokens;
    std::vector<size_t> open; // indices of opening tags not yet closed
    size_t plainFrom = 0;
    auto flush = [&](size_t upTo) {
        if (upTo > plainFrom) tokens.push_back({Token::Plain, plainFrom, upTo, {}, false});
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        if (auto tag = OpenTag(s, i)) {
            flush(i);
            open.push_back(tokens.size());
            tokens.push_back({Token::Open, i, i + tag->second, tag->first, false});
            i = plainFrom = i + tag->second;
        } else if (s.substr(i, kClose.size()) == kClose) {
            flush(i);
            Token t{Token::Close, i, i + kClose.size(), {}, false};
            if (!open.empty()) {
                // A closing tag pairs with the latest opening tag still waiting. With two opening
                // tags and one closing tag after them, the second is paired and the first is left
                // as text.
                tokens[open.back()].matched = true;
                t.matched = true;
                open.pop_back();
            }
            tokens.push_back(t);
            i = plainFrom = i + kClose.size();
        } else {
            // plainFrom stays put, so a '<' that starts no tag remains part of the plain stretch
            // around it.
            ++i;
        }
    }
    flush(s.size());
    return tokens;
}

} // namespace

std::vector<ColoredRun> ParseColorMarkup(std::string_view text, Color base) {
    std::vector<ColoredRun> runs;
    // The base colour is never popped: a matched closing tag comes after its own opening tag,
    // which has pushed a colour.
    std::vector<Color> stack{base};
    auto add = [&](std::string_view piece) {
        if (piece.empty()) return;
        if (!runs.empty() && runs.back().color == stack.back()) {
            runs.back().text += piece;
        } else {
            runs.push_back({std::string(piece), stack.back()});
        }
    };
    for (const Token& t : Tokenize(text)) {
        std::string_view piece = text.substr(t.begin, t.end - t.begin);
        if (t.kind == Token::Plain || !t.matched) {
            add(piece);
        } else if (t.kind == Token::Open) {
            stack.push_back(t.color);
        } else {
            stack.pop_back();
        }
    }
    return runs;
}

std::string VisibleText(std::string_view text) {
    std::string out;
    for (const Token& t : Tokenize(text))
        if (t.kind == Token::Plain || !t.matched) out += text.substr(t.begin, t.end - t.begin);
    return out;
}

} // namespace engine
