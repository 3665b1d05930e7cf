// Conversions between the engine's UTF-8 text and the UTF-16 text of automation calls.
#include "os/controlhost/ControlHost.h"

namespace os {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point of the UTF-8 sequence at text[at], moving at past it; a malformed sequence
// (a stray or missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF) gives U+FFFD and moves past its first byte only.
char32_t DecodeUtf8(const std::string& text, size_t& at) {
    // The position moves past the lead byte before anything is checked, so every early return
    // below has consumed exactly that one byte and decoding resumes at the next.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t code;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement;
    }
    // The lead byte is already counted, so the subtraction cannot wrap; a sequence cut off by the
    // end of the text stops here, before the loop could read past it.
    if (text.size() - at < static_cast<size_t>(extra)) return kReplacement;
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (next & 0x3F);
    }
    // The bytes C0 80 decode to 0, which is below the two-byte minimum of 0x80, so this overlong
    // form is refused.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    at += extra;
    return code;
}

// Expects a valid code point and checks nothing. U+20AC takes the three-byte branch and comes out
// as E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string WidenAscii(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    // Going through unsigned char stops sign extension: the byte 0xE9 becomes 0x00E9, not 0xFFE9,
    // where char is signed.
    for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const char32_t code = DecodeUtf8(text, at);
        if (code < 0x10000) {
            wide += static_cast<char16_t>(code);
        } else {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return wide;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
            // The reverse of the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600. The extra step below skips the low half, which is already used.
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00));
            ++at;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // One unit is consumed, so whatever follows a lone surrogate is still read on its own.
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace os
