/*
 * Keeps the nested styles of a marked-up text and picks tags apart. The state part is two fixed
 * arrays with depth counters that may run past the arrays' end. The tag part first reduces a tag
 * to a normal form in a fixed buffer; the tests and attribute getters then search that buffer, so
 * Read must come before them.
 */
#include "text/TMarkupState.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Entry 0 of the font stack is left as it is, so the base font has to be set through BaseFont.
void TMarkupState::Reset() {
    mBold = mItalic = mUnderline = false;
    mFontDepth = 0;
    mAlignmentDepth = 0;
    mAlignments[0] = -1;
    mLinkId = TString("");
    mLinkColour = TVec4();
    mOutlineSize = 0;
    mOutlineColour = TVec4();
}

TMarkupFont* TMarkupState::PushFont() {
    // Copied before the depth changes, because TopFont would otherwise return the stale new entry.
    // At depth 31 the push only counts to 32, and TopFont stays at entry 31.
    const TMarkupFont top = TopFont();
    ++mFontDepth;
    if (mFontDepth >= kStackEntries) return nullptr;
    mFonts[static_cast<std::size_t>(mFontDepth)] = top;
    return &mFonts[static_cast<std::size_t>(mFontDepth)];
}

void TMarkupState::PopFont() {
    if (mFontDepth > 0) --mFontDepth;
}

void TMarkupState::PushAlignment(int alignment) {
    ++mAlignmentDepth;
    if (mAlignmentDepth < kStackEntries) mAlignments[static_cast<std::size_t>(mAlignmentDepth)] = alignment;
}

void TMarkupState::PopAlignment() {
    if (mAlignmentDepth > 0) --mAlignmentDepth;
}

// Example: <FONT Face="My Font"> is stored as fontface="My Font". A tag longer than kLongest bytes
// is cut there, which leaves room for the closing zero.
void TMarkupTag::Read(const char* text, int pos, int close) {
    mLength = 0;
    char quote = 0;
    bool keepCase = false;
    for (int i = pos + 1; i < close && mLength < kLongest; ++i) {
        char c = text[i];
        if (quote == 0 && c == ' ') {
            keepCase = false;
            continue;
        }
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (c == quote) {
            // Only the character that opened the quotes closes them, so an apostrophe inside
            // double quotes is plain text.
            quote = 0;
        }
        if (c == '=') keepCase = true;
        if (!keepCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        mBytes[mLength++] = c;
    }
    mBytes[mLength] = 0;
}

// A prefix match: "b" also matches a tag "br", so a caller has to test the longer name first.
bool TMarkupTag::Is(const char* prefix) const { return std::strncmp(mBytes, prefix, std::strlen(prefix)) == 0; }

bool TMarkupTag::Attribute(const char* name, TString* value) const {
    // Finds the first occurrence anywhere in the tag, the tag's own name included. The name must
    // be lower case, as Read leaves it.
    const char* at = std::strstr(mBytes, name);
    if (!at) return false;
    at += std::strlen(name);
    const auto findQuote = [](const char* from) {
        const char* q = std::strchr(from, '"');
        return q ? q : std::strchr(from, '\'');
    };
    const char* open = findQuote(at);
    if (!open) return false;
    const char* close = findQuote(open + 1);
    if (!close) return false;
    *value = TString(open + 1, static_cast<unsigned>(close - open - 1));
    return true;
}

bool TMarkupTag::IntAttribute(const char* name, int* value) const {
    TString text;
    if (!Attribute(name, &text)) return false;
    // Sizes and positions beyond any screen are cut to keep the arithmetic on them defined.
    constexpr long kLargest = 100000;
    // Text without digits gives 0 and still counts as found; "12px" gives 12. An overlong number
    // saturates in strtol and is then cut to the limit.
    long v = std::strtol(text.CStr(), nullptr, 10);
    if (v > kLargest) v = kLargest;
    if (v < -kLargest) v = -kLargest;
    *value = static_cast<int>(v);
    return true;
}

bool TMarkupTag::ColourAttribute(const char* name, bool eightDigitsHaveAlpha, TVec4* colour) const {
    TString text;
    if (!Attribute(name, &text)) return false;
    const char* p = text.CStr();
    if (*p == '#') ++p;
    std::uint32_t v = 0;
    int digits = 0;
    for (; *p; ++p, ++digits) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Digits fill from the right, so "f00" is 0x000F00: red 0, green 15, blue 0. Beyond eight
        // digits the first ones are shifted out.
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    if (digits == 0) return false;
    const auto byte = [v](int shift) { return static_cast<float>((v >> shift) & 0xFF) / 255.0f; };
    if (eightDigitsHaveAlpha && digits == 8) {
        *colour = TVec4(byte(24), byte(16), byte(8), byte(0));
    } else {
        *colour = TVec4(byte(16), byte(8), byte(0), 1);
    }
    return true;
}
