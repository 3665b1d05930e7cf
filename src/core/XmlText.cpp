/*
 * Converts between raw bytes and XML's escaped notation. The TString overload of the decoder
 * copies the counted bytes to a scratch buffer, runs the plain-buffer overload on it and joins the
 * untouched rest of the string behind the result. Decoding can work in place because a recognised
 * reference takes at least four bytes and yields one, so the write position cannot overtake the
 * read position. Escaping goes byte by byte, and its output decodes back to the same bytes.
 */
#include "core/XmlText.h"

#include <cstring>
#include <string>

namespace {

struct TNamedEntity {
    const char* name;  // after the '&', with its ';'
    int length;
    char value;
};

constexpr TNamedEntity kNamedEntities[] = {
    {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
};

// Length of the reference at text[i] (which is '&') and its byte, 0 when it is none we know.
int MatchReference(const char* text, int i, int length, char* value) {
    // Bytes after the '&'. The buffer need not be terminated, so reads through `after` are checked
    // against this count; 3 is the shortest numeric form, "#1;".
    int left = length - i - 1;
    const char* after = text + i + 1;
    if (left >= 3 && after[0] == '#' && after[1] >= '0' && after[1] <= '9') {
        int code = 0, j = 1;
        // A code above 255 is no byte; stop counting early so long digit runs cannot overflow.
        for (; j < left && after[j] >= '0' && after[j] <= '9'; ++j)
            if (code <= 255) code = code * 10 + (after[j] - '0');
        // Zero would end the text early, so "&#0;" is kept as written.
        if (j < left && after[j] == ';' && code >= 1 && code <= 255) {
            *value = static_cast<char>(code);
            // Counts the '&' and the ';' too: for "&#65;" j stops at 3 and the result is 5.
            return j + 2;
        }
        return 0;
    }
    for (const TNamedEntity& entity : kNamedEntities) {
        if (left >= entity.length && std::memcmp(after, entity.name, entity.length) == 0) {
            *value = entity.value;
            return entity.length + 1;
        }
    }
    return 0;
}

}  // namespace

int XmlDecodeEntities(char* text, int length, bool* startsWithEntity) {
    if (startsWithEntity) *startsWithEntity = false;
    if (!text || length <= 0) return 0;
    const char* amp = static_cast<const char*>(std::memchr(text, '&', static_cast<size_t>(length)));
    if (!amp) return length;
    // The bytes before the first '&' already stand where they belong, so both positions start
    // there.
    int out = static_cast<int>(amp - text);
    for (int i = out; i < length;) {
        char value;
        int used = text[i] == '&' ? MatchReference(text, i, length, &value) : 0;
        if (used > 0) {
            if (i == 0 && startsWithEntity) *startsWithEntity = true;
            text[out++] = value;
            // Continues behind the whole reference, so a decoded '&' is not looked at again:
            // "&amp;lt;" becomes "&lt;", not "<".
            i += used;
        } else {
            text[out++] = text[i++];
        }
    }
    return out;
}

void XmlDecodeEntities(TString& text, int& length, bool* startsWithEntity) {
    int available = text.Length();
    int n = length < 0 ? 0 : length > available ? available : length;
    std::string bytes(text.CStr(), static_cast<size_t>(n));
    int decoded = XmlDecodeEntities(bytes.data(), n, startsWithEntity);
    // A decoded reference shortens the text, so an equal length means nothing changed. "&lt;xyz"
    // with length 4 becomes "<xyz" with length 1.
    if (decoded != n) text = TString(bytes.data(), static_cast<unsigned>(decoded)) + TString(text.CStr() + n);
    length = decoded;
}

TString XmlEscape(const char* text) {
    if (!text) return TString("");
    std::string out;
    out.reserve(std::strlen(text) * 2);
    // Read as unsigned, so bytes above 0x7F compare and print as 128 to 255 instead of negative
    // numbers: C3 A9 becomes "&#195;&#169;".
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (c < 0x20 || c > 0x7F) {
            out += "&#" + std::to_string(c) + ";";
            continue;
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += static_cast<char>(c);
        }
    }
    return TString(out.c_str(), static_cast<unsigned>(out.size()));
}
