/*
 * Packs arbitrary text into single words for a line protocol and takes such lines apart again. A
 * sender escapes each argument and joins them with blanks; the receiver must split first and
 * unescape each word afterwards, or blanks inside an argument would split it.
 */
#include "Protocol.h"

#include <cstdint>

namespace harness {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Escape(std::string_view text) {
    // SplitWords drops empty words, so an empty argument would vanish from the line. A real
    // percent sign becomes "%25", which keeps the lone "%" unambiguous.
    if (text.empty()) return "%";
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside kDigits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte > '~' || c == '%') {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view word) {
    if (word == "%") return {};
    std::string out;
    out.reserve(word.size());
    for (size_t i = 0; i < word.size(); ++i) {
        // Without two hex digits behind it a '%' is kept literally: "%41" gives "A", "%4" stays
        // "%4".
        if (word[i] == '%' && i + 2 < word.size()) {
            const int h = HexValue(word[i + 1]);
            const int l = HexValue(word[i + 2]);
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += word[i];
    }
    return out;
}

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t end = line.find(' ', start);
        const std::string_view word =
            line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
        if (!word.empty()) words.emplace_back(word);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return words;
}

}  // namespace harness
