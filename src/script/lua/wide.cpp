/*
 * Parses 16-bit text into doubles and turns doubles into wide strings. The parser moves one index
 * through the units: a 0x prefix selects hexadecimal, which is summed directly in a double, while
 * anything else is rewritten as narrow digits and a power of ten for str2number. Both branches
 * meet at the same final checks, and the caller's result is written only on success.
 */
#include "script/lua/wide.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/lua/strings.h"

namespace luai {

static inline bool isdigitunit(char16_t c) { return c >= '0' && c <= '9'; }
static inline bool isspaceunit(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static inline int hexunit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A run of decimal digits as an exponent; huge exponents saturate instead of overflowing.
static int readexponent(const char16_t* s, size_t len, size_t* i) {
    bool negative = false;
    if (*i < len && (s[*i] == '+' || s[*i] == '-')) negative = s[(*i)++] == '-';
    int e = 0;
    while (*i < len && isdigitunit(s[*i])) {
        // The test comes before the multiplication, so e peaks at 999999 and stays within int;
        // later digits are still consumed.
        if (e < 100000) e = e * 10 + (s[*i] - '0');
        (*i)++;
    }
    return negative ? -e : e;
}

bool wstr2number(const char16_t* s, size_t len, double* result) {
    size_t i = 0;
    double value = 0;
    if (len >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        i = 2;
        int d;
        while (i < len && (d = hexunit(s[i])) >= 0) {
            value = value * 16 + d;
            i++;
        }
        if (i < len && s[i] == '.') {
            i++;
            // Each fraction digit weighs a sixteenth of the one before it: 0x1.8 gives 1 + 8/16 =
            // 1.5.
            double weight = 1.0 / 16;
            while (i < len && (d = hexunit(s[i])) >= 0) {
                value += d * weight;
                weight /= 16;
                i++;
            }
            if (i < len && (s[i] == 'p' || s[i] == 'P')) {
                i++;
                value = std::ldexp(value, readexponent(s, len, &i));
            }
        }
    } else {
        bool negative = false;
        if (i < len && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        // The digits are gathered as text so the decimal value is rounded once, like a literal.
        char digits[64];
        size_t nd = 0;
        int exp10 = 0;
        auto keep = [&](char16_t c, bool fraction) {
            // For 0.0012 the two zeros after the point lower exp10 to -2 without being stored,
            // then 1 and 2 lower it to -4, giving the text 12e-4.
            if (nd == 0 && c == '0') {  // leading zeros carry no precision
                if (fraction) exp10--;
                return;
            }
            if (nd < sizeof(digits) - 1) {
                digits[nd++] = static_cast<char>(c);
                if (fraction) exp10--;
            } else if (!fraction) {
                exp10++;  // digits past the precision still count their place
            }
        };
        while (i < len && isdigitunit(s[i])) keep(s[i++], false);
        if (i < len && s[i] == '.') {
            i++;
            while (i < len && isdigitunit(s[i])) keep(s[i++], true);
        }
        if (i < len && (s[i] == 'e' || s[i] == 'E')) {
            i++;
            exp10 += readexponent(s, len, &i);
        }
        digits[nd] = '\0';
        char text[96];
        std::snprintf(text, sizeof(text), "%se%d", nd ? digits : "0", exp10);
        if (!str2number(text, std::strlen(text), &value)) value = 0;
        if (negative) value = -value;
    }
    // An index still at zero means empty text or a first unit that cannot start a number, leading
    // white space included; a lone point or sign moves it and so passes as zero.
    if (i == 0) return false;
    while (i < len && isspaceunit(s[i])) i++;
    if (i != len) return false;
    *result = value;
    return true;
}

TString* numbertowide(lua_State* L, double n) {
    char s[32];
    int len = number2str(n, s);
    return widenbytes(L, s, static_cast<size_t>(len));
}

}  // namespace luai
