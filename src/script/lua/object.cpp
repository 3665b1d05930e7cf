// Small helpers on values: size-hint encoding, number text, chunk names.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "script/lua/value.h"

namespace luai {

const TValue kNilObject = {{nullptr}, kTNil};

int int2fb(unsigned int x) {
    int m = 0;  // mantissa
    while (x >= (1u << 3)) {
        x = (x + 1) >> 1;
        m++;
    }
    return (m << 3) | static_cast<int>(x);
}

int fb2int(int x) {
    int e = (x >> 3) & 31;
    if (e > 24) return 1 << 28;  // beyond any real size: the caller clamps it anyway
    return (x & 7) << e;
}

int ceillog2(unsigned int x) {
    int l = 0;
    x--;
    while (x >= 1 && x != ~0u) {
        l++;
        x >>= 1;
    }
    return l;
}

// The "C" locale, made once: number text never depends on the process locale.
static locale_t clocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

static inline bool isblank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Plain decimal integers of up to 15 digits, with blanks around them and an optional sign:
// the common case, converted exactly without copying the text.
static bool decimalinteger(const char* s, size_t len, double* result) {
    const char* end = s + len;
    while (s < end && isblank(*s)) s++;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    const char* digits = s;
    int64_t value = 0;
    while (s < end && *s >= '0' && *s <= '9' && s - digits < 15) value = value * 10 + (*s++ - '0');
    if (s == digits) return false;
    const char* last = s;
    while (s < end && isblank(*s)) s++;
    if (s != end || (last < end && *last >= '0' && *last <= '9')) return false;
    *result = negative ? -static_cast<double>(value) : static_cast<double>(value);
    return true;
}

bool str2number(const char* s, size_t len, double* result) {
    if (decimalinteger(s, len, result)) return true;
    // strtod needs a terminated string; texts with an embedded zero are not numbers.
    if (std::memchr(s, '\0', len) != nullptr) return false;
    char small[64];
    char* buff = len < sizeof(small) ? small : static_cast<char*>(std::malloc(len + 1));
    if (buff == nullptr) return false;
    std::memcpy(buff, s, len);
    buff[len] = '\0';
    char* endptr;
    double res = strtod_l(buff, &endptr, clocale());
    bool ok = endptr != buff;
    if (ok && (*endptr == 'x' || *endptr == 'X')) {
        res = static_cast<double>(std::strtoul(buff, &endptr, 16));
    }
    if (ok) {
        while (*endptr == ' ' || (*endptr >= '\t' && *endptr <= '\r')) endptr++;
        ok = *endptr == '\0';
    }
    if (buff != small) std::free(buff);
    if (ok) *result = res;
    return ok;
}

int number2str(double n, char* buffer) {
    // Whole numbers below 10^14 print as their digits under "%.14g"; they are written here
    // directly, which is much faster than the C library's formatting.
    if (n == std::floor(n) && std::fabs(n) < 1e14 && !(n == 0 && std::signbit(n))) {
        char digits[16];
        int count = 0;
        int64_t v = static_cast<int64_t>(n);
        uint64_t u = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
        do {
            digits[count++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        int len = 0;
        if (v < 0) buffer[len++] = '-';
        while (count > 0) buffer[len++] = digits[--count];
        buffer[len] = '\0';
        return len;
    }
    locale_t old = uselocale(clocale());
    int len = std::snprintf(buffer, 32, "%.14g", n);
    uselocale(old);
    return len;
}

void chunkid(char* out, const char* source, size_t bufflen) {
    if (*source == '=') {
        std::strncpy(out, source + 1, bufflen);
        out[bufflen - 1] = '\0';
        return;
    }
    if (*source == '@') {
        source++;
        size_t l = std::strlen(source);
        bufflen -= sizeof(" `...' ");
        std::strcpy(out, "");
        if (l > bufflen) {
            source += (l - bufflen);
            std::strcat(out, "...");
        }
        std::strcat(out, source);
        return;
    }
    // A source text: its first line, shortened.
    size_t len = std::strcspn(source, "\n");
    bufflen -= sizeof(" [string \"...\"] ");
    if (len > bufflen) len = bufflen;
    std::strcpy(out, "[string \"");
    if (source[len] != '\0') {
        std::strncat(out, source, len);
        std::strcat(out, "...");
    } else {
        std::strcat(out, source);
    }
    std::strcat(out, "\"]");
}

}  // namespace luai
