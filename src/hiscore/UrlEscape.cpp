/*
 * Percent-encodes a text byte by byte for use as a parameter value; null gives an empty result.
 */
#include "hiscore/UrlEscape.h"

#include <string>

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

TString UrlEscape(const char* text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        // Without the unsigned cast a byte such as 0xC3 could be negative and index before kHex;
        // with it the result is "%C3".
        auto c = static_cast<unsigned char>(*p);
        if (IsUnreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return TString(out.c_str());
}
