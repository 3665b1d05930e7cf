/*
 * Parses score numbers and prepares row texts for markup and fixed-size buffers. EscapeMarkup
 * lengthens a text and CopyCut shortens it with regard to backslash pairs, so escaping comes first
 * and cutting second.
 */
#include "hiscore/ScoreText.h"

#include <climits>
#include <cstring>
#include <string>

int ParseScoreInt(const TString& text) {
    const char* p = text.CStr();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Stops before long digit runs can overflow. One above INT_MAX is let through because
        // "-2147483648" needs that magnitude before the sign is applied.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

TString EscapeMarkup(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\\' || *p == '<') out.push_back('\\');
        out.push_back(*p);
    }
    return TString(out.c_str());
}

void CopyCut(char* buffer, int size, const char* text) {
    if (!buffer || size < 1) return;
    if (!text) text = "";
    size_t length = std::strlen(text);
    size_t cut = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
    if (cut < length) {
        // Back to the start of a UTF-8 sequence the cut would split.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        // An odd run of backslashes before the cut ends in an escape without its character.
        size_t slashes = 0;
        while (slashes < cut && text[cut - 1 - slashes] == '\\') ++slashes;
        if (slashes % 2 == 1) --cut;
    }
    std::memcpy(buffer, text, cut);
    buffer[cut] = 0;
}
