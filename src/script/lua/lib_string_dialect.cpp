/*
 * Adds extra format conversions, an escape decoder and a byte packer with its unpacker to a Lua
 * string library. AddDialectConversion appends to its caller's luaL_Buffer and serves the letters
 * that IsDialectConversion accepts. str_lualex turns backslash escapes, such as those the Q
 * conversion writes, back into raw bytes. str_pack and str_unpack walk one shared format language,
 * a code letter followed by an optional count, with TPacker growing a string and TUnpacker moving
 * a position over its input. Byte order set in a format lasts until changed, while the wide mark
 * covers only the next item code. Bad arguments raise Lua errors, but input too short for an item
 * merely ends the results of str_unpack.
 */
#include "script/lua/lib_string_dialect.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/lua/lauxlib_dialect.h"

namespace {

// Truncated toward zero, then its low 64 bits; NaN and numbers beyond the range give 0, so a
// hostile number never becomes undefined behaviour.
uint64_t lowBits(lua_Number n) {
    // Written as a negated range test because comparisons with NaN are false, so NaN also lands
    // here. The lower bound is excluded too: -2^63 gives 0, which agrees with its true low 32
    // bits, the most that callers keep.
    if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0)) return 0;
    // Going through the signed type keeps two's complement for negatives: -1 becomes all ones, so
    // its lowest byte is 0xFF.
    return static_cast<uint64_t>(static_cast<int64_t>(n));
}

// Plain ASCII range instead of std::isprint, so the result does not depend on the locale and a
// wide unit above 255 is acceptable input.
bool isPrintable(unsigned c) { return c >= 32 && c < 127; }

// ---- format ------------------------------------------------------------------------------

void addEscaped(luaL_Buffer* b, unsigned c, bool wide) {
    // Ordered by character code, so c - 7 is the index: newline is 10, index 3, letter n.
    static const char kLetters[] = "abtnvfr";  // 7 to 13
    if (c >= 7 && c <= 13) {
        luaL_putchar(b, '\\');
        luaL_putchar(b, kLetters[c - 7]);
    } else if (c == '"' || c == '\\') {
        luaL_putchar(b, '\\');
        luaL_putchar(b, static_cast<char>(c));
    } else if (isPrintable(c)) {
        luaL_putchar(b, static_cast<char>(c));
    } else {
        // The longest text is the wide form, a backslash, x and four digits for a unit up to
        // 0xFFFF; with the terminator that takes 7 of the 8 bytes.
        char hex[8];
        // The digits are zero-padded to the full width str_lualex reads in the same mode, so a
        // following character that happens to be a hex digit is not absorbed into the escape.
        int n = std::snprintf(hex, sizeof hex, wide ? "\\x%04x" : "\\x%02x", c);
        luaL_addlstring(b, hex, static_cast<size_t>(n));
    }
}

// Writes the argument as a quoted literal, with an L prefix for a wide string. Lengths are
// explicit, so embedded zeros are kept and come out as hex escapes.
void addSourceQuoted(lua_State* L, luaL_Buffer* b, int arg) {
    if (lua_type(L, arg) == LUA_TWSTRING) {
        const lua_WChar* units = lua_towstring(L, arg);
        size_t length = lua_strlen(L, arg);
        luaL_addlstring(b, "L\"", 2);
        for (size_t i = 0; i < length; i++) addEscaped(b, units[i], true);
    } else {
        size_t length;
        const char* s = luaL_checklstring(L, arg, &length);
        luaL_putchar(b, '"');
        // The cast stops a byte above 127 from sign-extending into a huge value, which would print
        // more than two hex digits.
        for (size_t i = 0; i < length; i++) addEscaped(b, static_cast<unsigned char>(s[i]), false);
    }
    luaL_putchar(b, '"');
}

// Shifts rather than copying memory, so the output order does not depend on the host: 0x1234 in 2
// bytes gives 34 12.
void addLittleEndian(luaL_Buffer* b, uint64_t bits, int bytes) {
    for (int i = 0; i < bytes; i++) luaL_putchar(b, static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void addRawBytes(lua_State* L, luaL_Buffer* b, char kind, int arg) {
    // strchr also matches the terminating zero, hence the separate test. An unknown kind adds
    // nothing, and its argument is not type-checked.
    if (kind == '\0' || !std::strchr("Ffdwb", kind)) return;
    lua_Number n = luaL_checknumber(L, arg);
    switch (kind) {
        case 'F': {
            // memcpy reads the number's bit pattern without breaking aliasing rules; it relies on
            // lua_Number being 8 bytes wide.
            uint64_t bits;
            std::memcpy(&bits, &n, 8);
            addLittleEndian(b, bits, 8);
            break;
        }
        case 'f': {
            float single = static_cast<float>(n);
            uint32_t bits;
            std::memcpy(&bits, &single, 4);
            addLittleEndian(b, bits, 4);
            break;
        }
        case 'd': addLittleEndian(b, lowBits(n), 4); break;
        case 'w': addLittleEndian(b, lowBits(n), 2); break;
        default: addLittleEndian(b, lowBits(n), 1); break;
    }
}

}  // namespace

bool IsDialectConversion(char conversion) { return conversion == 'B' || conversion == 'Q' || conversion == 'b'; }

// f points at the caller's read position in the format. Only the b conversion moves it, by one, to
// consume the kind letter that follows.
void AddDialectConversion(lua_State* L, luaL_Buffer* b, char conversion, int arg, int lastArg, const char** f,
                          const char* end) {
    static const char* const kExpected[] = {"boolean", "string", "number"};
    const char* expected = kExpected[conversion == 'B' ? 0 : conversion == 'Q' ? 1 : 2];
    // The buffer's pieces lie above the arguments: a missing one must not be read.
    if (arg > lastArg) luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got no value", expected));
    switch (conversion) {
        case 'B': {
            int type = lua_type(L, arg);
            // An explicit nil is accepted and prints as false; an argument that was not passed at
            // all has already been refused above.
            if (type != LUA_TBOOLEAN && type != LUA_TNIL) luaL_typerror(L, arg, "boolean");
            if (lua_toboolean(L, arg))
                luaL_addlstring(b, "true", 4);
            else
                luaL_addlstring(b, "false", 5);
            break;
        }
        case 'Q': addSourceQuoted(L, b, arg); break;
        default: {
            // A format that ends right after b yields a zero kind, for which addRawBytes adds
            // nothing.
            char kind = *f < end ? *(*f)++ : '\0';
            addRawBytes(L, b, kind, arg);
            break;
        }
    }
}

// ---- lualex ------------------------------------------------------------------------------

namespace {

// Gives -1 for a character that is no hex digit. Callers pass an unsigned char value, as tolower
// is undefined for other negative values than EOF.
int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = std::tolower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

// Decodes the escapes of argument 1. A nonzero argument 2 selects wide output: still a byte
// string, but with two bytes per character, low byte first, so A becomes 41 00.
int str_lualex(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    bool wide = luaL_optnumber(L, 2, 0) != 0;
    std::string out;
    auto put = [&](unsigned value) {
        out += static_cast<char>(value & 0xFF);
        if (wide) out += static_cast<char>((value >> 8) & 0xFF);
    };
    size_t i = 0;
    while (i < length) {
        unsigned char c = static_cast<unsigned char>(s[i++]);
        // i has already moved past c, so i == length means that the backslash was the last byte
        // and there is nothing left to read after it.
        if (c != '\\' || i == length) {  // a backslash at the very end stands for itself
            put(c);
            continue;
        }
        c = static_cast<unsigned char>(s[i++]);
        switch (c) {
            case 'a': put(7); break;
            case 'b': put(8); break;
            case 'f': put(12); break;
            case 'n': put(10); break;
            case 'r': put(13); break;
            case 't': put(9); break;
            case 'v': put(11); break;
            case 'x': {
                // With no hex digit after it, x stands for itself, and the next character is left
                // for the main loop.
                if (i == length || hexValue(static_cast<unsigned char>(s[i])) < 0) {
                    put('x');
                    break;
                }
                unsigned value = 0;
                // Takes up to 2 digits, or 4 when wide, and stops early at a non-digit. So \x0041
                // gives the single unit 0x0041 when wide, but a zero byte followed by the text 41
                // when narrow.
                for (int digits = 0; digits < (wide ? 4 : 2) && i < length; digits++) {
                    int d = hexValue(static_cast<unsigned char>(s[i]));
                    if (d < 0) break;
                    value = value * 16 + static_cast<unsigned>(d);
                    i++;
                }
                put(value);
                break;
            }
            default:
                if (std::isdigit(c)) {
                    unsigned value = c - '0';
                    // The first digit is already in value, so at most two more are read; a fourth
                    // digit is ordinary text.
                    for (int digits = 1; digits < 3 && i < length && std::isdigit(static_cast<unsigned char>(s[i]));
                         digits++)
                        value = value * 10 + static_cast<unsigned>(s[i++] - '0');
                    // Three digits can reach 999, so the value wraps: \300 gives 44. This holds in
                    // wide mode too.
                    put(value % 256);
                } else {
                    // Covers the escaped quote and backslash, and drops the backslash before an
                    // unknown letter.
                    put(c);
                }
                break;
        }
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// ---- pack and unpack ---------------------------------------------------------------------

namespace {

// Reads the decimal count after a code; saturates rather than overflowing. No digits: -1.
long readCount(const char** f, const char* end) {
    if (*f == end || !std::isdigit(static_cast<unsigned char>(**f))) return -1;
    long n = 0;
    while (*f < end && std::isdigit(static_cast<unsigned char>(**f))) {
        // Once n is too large, further digits are skipped but still consumed, so they are not
        // taken for codes: 99999999999 yields 999999999. The largest possible result, 2147483639,
        // fits a 32-bit long.
        if (n < INT_MAX / 10)
            n = n * 10 + (*(*f)++ - '0');
        else
            (*f)++;
    }
    return n;
}

int badCode(lua_State* L, char code) {
    char text[] = "bad code `?'";
    // Index 10 is the question mark in the text above; rewording the message means adjusting it.
    text[10] = code;
    return luaL_argerror(L, 1, text);
}

// Collects the output of one str_pack call. The big flag is changed from outside through
// applyModifier and affects what is written from then on.
struct TPacker {
    lua_State* L;
    std::string out;
    bool big = false;

    // Writes the low bytes of bits in the current order: 0x1234 in 2 bytes is 34 12, or 12 34 when
    // big is set. Length prefixes and wide units pass through here as well.
    void Put(uint64_t bits, int bytes) {
        for (int i = 0; i < bytes; i++) {
            int shift = 8 * (big ? bytes - 1 - i : i);
            out += static_cast<char>((bits >> shift) & 0xFF);
        }
    }

    void PutString(char code, bool wide, int arg) {
        size_t length;
        std::u16string units;
        const char* bytes = nullptr;
        if (wide) {
            const lua_WChar* w = luaL_checklwstring(L, arg, &length);
            units.assign(w, length);
        } else {
            bytes = luaL_checklstring(L, arg, &length);
        }
        // p, P and a write a length prefix; z ends with a zero, and A writes the bare contents.
        int lengthBytes = code == 'p' ? 1 : code == 'P' ? 2 : code == 'a' ? 4 : 0;
        if (lengthBytes > 0) {
            // The shift is done in 64 bits because a 4-byte prefix needs 1 << 32. For p the limit
            // is 255.
            uint64_t limit = (uint64_t{1} << (8 * lengthBytes)) - 1;
            if (length > limit) luaL_argerror(L, arg, lua_pushfstring(L, "string too long for `%c'", code));
            // The prefix counts characters, not bytes: a wide string of 3 under p writes the byte
            // 3 and then 6 bytes. TUnpacker::String relies on the same meaning.
            Put(length, lengthBytes);
        }
        if (wide) {
            for (lua_WChar u : units) Put(u, 2);
            if (code == 'z') Put(0, 2);
        } else {
            out.append(bytes, length);
            if (code == 'z') out += '\0';
        }
    }

    void PutNumber(char code, int arg) {
        if (code == 'B') {
            // Stricter than the B format conversion: nil is refused here. The branch must return
            // before luaL_checknumber, which would reject a boolean.
            if (lua_type(L, arg) != LUA_TBOOLEAN) luaL_argerror(L, arg, "expected a boolean");
            Put(lua_toboolean(L, arg) ? 1 : 0, 1);
            return;
        }
        lua_Number n = luaL_checknumber(L, arg);
        switch (code) {
            case 'f': {
                float single = static_cast<float>(n);
                uint32_t bits;
                std::memcpy(&bits, &single, 4);
                Put(bits, 4);
                break;
            }
            case 'd':
            case 'n': {
                uint64_t bits;
                std::memcpy(&bits, &n, 8);
                Put(bits, 8);
                break;
            }
            case 'c':
            case 'b': Put(lowBits(n), 1); break;
            case 'h':
            case 'H': Put(lowBits(n), 2); break;
            // Signed and unsigned codes pack to identical bytes; the difference matters only in
            // TUnpacker::Number.
            default: Put(lowBits(n), 4); break;  // i, l, I, L
        }
    }
};

// Separators, byte order and the wide mark change no output; true when code is one of them.
bool applyModifier(char code, bool* big, bool* wide) {
    switch (code) {
        case ' ':
        case ',': return true;
        case '<':
        case '=': *big = false; return true;
        case '>': *big = true; return true;
        // Stays set until the caller has handled an item code and clears it. Callers skip that
        // clearing when this function returns true, so the mark survives a separator or byte-order
        // code in between.
        case 'w': *wide = true; return true;
        default: return false;
    }
}

// strchr would match a zero byte against the terminator, so without the first test a zero in the
// format would count as a code.
bool isStringCode(char c) { return c != '\0' && std::strchr("zpPaA", c); }
bool isNumberCode(char c) { return c != '\0' && std::strchr("fdncbBhHiIlL", c); }

// Far beyond any record; a larger block is a mistake, not something to allocate.
constexpr long kMaxBlockSize = 1L << 24;

}  // namespace

int str_pack(lua_State* L) {
    size_t lf;
    const char* f = luaL_checklstring(L, 1, &lf);
    const char* end = f + lf;
    TPacker packer{L, std::string()};
    int arg = 2;
    bool wide = false;
    bool blockOpen = false;
    size_t blockStart = 0;
    size_t blockSize = 0;
    char blockFill = 0;
    while (f < end) {
        char code = *f++;
        if (code == '@') {
            // An @ seen while a block is open closes it and takes no size, so blocks cannot nest.
            // Padding is added only here, and contents longer than the block are kept whole. With
            // @8i@ the integer holds 4 bytes and 4 fill bytes follow.
            if (blockOpen) {
                size_t held = packer.out.size() - blockStart;
                if (held < blockSize) packer.out.append(blockSize - held, blockFill);
                blockOpen = false;
                continue;
            }
            long size = readCount(&f, end);
            blockFill = 0;
            if (f < end && *f == ':') {
                f++;
                long fill = readCount(&f, end);
                // Only the low byte of the fill is used, so 300 becomes 44; a missing number means
                // zero.
                blockFill = static_cast<char>(fill > 0 ? fill & 0xFF : 0);
            }
            blockOpen = true;
            blockStart = packer.out.size();
            if (size > kMaxBlockSize) return luaL_argerror(L, 1, "block too large");
            // Without a size the block has length 0 and so never gets padding.
            blockSize = size > 0 ? static_cast<size_t>(size) : 0;
            continue;
        }
        long count = readCount(&f, end);
        // No count and a count of 0 both mean one item.
        if (count <= 0) count = 1;
        if (applyModifier(code, &packer.big, &wide)) continue;
        if (isStringCode(code)) {
            // A count repeats the code over successive arguments. If it exceeds the arguments
            // given, the type check on the first missing one raises an error and ends the loop.
            for (long i = 0; i < count; i++) packer.PutString(code, wide, arg++);
        } else if (isNumberCode(code)) {
            for (long i = 0; i < count; i++) packer.PutNumber(code, arg++);
        } else {
            return badCode(L, code);
        }
        wide = false;
    }
    lua_pushlstring(L, packer.out.data(), packer.out.size());
    return 1;
}

namespace {

// Reads forward over the input bytes. pos must never exceed length, since Fits subtracts the two
// as unsigned values.
struct TUnpacker {
    lua_State* L;
    const unsigned char* s;
    size_t length;
    size_t pos;  // 0-based
    bool big = false;

    // Comparing with the remainder avoids computing pos + bytes, which could wrap for a large
    // request.
    bool Fits(size_t bytes) const { return bytes <= length - pos; }

    // Inverse of TPacker::Put. It does no bounds check, so callers must have established that the
    // bytes fit.
    uint64_t Take(int bytes) {
        uint64_t bits = 0;
        for (int i = 0; i < bytes; i++) {
            int shift = 8 * (big ? bytes - 1 - i : i);
            bits |= static_cast<uint64_t>(s[pos + i]) << shift;
        }
        pos += static_cast<size_t>(bytes);
        return bits;
    }

    // count is in characters, so a wide text advances pos by twice as much. Wide units go through
    // Take to respect the byte order in force.
    void PushText(size_t count, bool wide) {
        if (!wide) {
            lua_pushlstring(L, reinterpret_cast<const char*>(s + pos), count);
            pos += count;
            return;
        }
        std::u16string units(count, u'\0');
        for (size_t i = 0; i < count; i++) units[i] = static_cast<lua_WChar>(Take(2));
        lua_pushlwstring(L, units.data(), units.size());
    }

    // One string item; false (nothing read) when it does not fit.
    bool String(char code, bool wide, long count) {
        size_t unit = wide ? 2 : 1;
        size_t n = 0;
        if (code == 'z') {
            // Searches with a separate index so that pos is untouched if no terminator turns up.
            // Wide text advances two bytes at a time and needs both to be zero: in 41 00 00 42 the
            // middle zeros belong to different units and do not end it.
            size_t at = pos;
            while (Fits(at - pos + unit) && (wide ? (s[at] | s[at + 1]) : s[at]) != 0) at += unit;
            if (!Fits(at - pos + unit)) return false;
            PushText((at - pos) / unit, wide);
            // Steps over the terminator, which is not part of the pushed string.
            pos += unit;
            return true;
        }
        if (code == 'A') {
            n = static_cast<size_t>(count);
        } else {
            int lengthBytes = code == 'p' ? 1 : code == 'P' ? 2 : 4;
            if (!Fits(static_cast<size_t>(lengthBytes))) return false;
            size_t start = pos;
            n = static_cast<size_t>(Take(lengthBytes));
            // Dividing the remainder avoids overflow in n * unit. With a prefix of 5 and only 3
            // bytes left, pos goes back to the prefix, so the reported position is the start of
            // the unread item.
            if (n > (length - pos) / unit) {
                pos = start;
                return false;
            }
        }
        if (n > (length - pos) / unit) return false;
        PushText(n, wide);
        return true;
    }

    bool Number(char code) {
        int bytes = code == 'f'                    ? 4
                    : (code == 'd' || code == 'n') ? 8
                    : (code == 'h' || code == 'H') ? 2
                    : std::strchr("cbB", code)     ? 1
                                                   : 4;
        if (!Fits(static_cast<size_t>(bytes))) return false;
        uint64_t bits = Take(bytes);
        switch (code) {
            case 'f': {
                uint32_t low = static_cast<uint32_t>(bits);
                float single;
                std::memcpy(&single, &low, 4);
                lua_pushnumber(L, single);
                break;
            }
            case 'd':
            case 'n': {
                lua_Number n;
                std::memcpy(&n, &bits, 8);
                lua_pushnumber(L, n);
                break;
            }
            // The narrowing casts below restore the sign: byte 0xFF reads as -1 under c but as 255
            // under b.
            case 'B': lua_pushboolean(L, bits != 0); break;
            case 'c': lua_pushnumber(L, static_cast<int8_t>(bits)); break;
            case 'h': lua_pushnumber(L, static_cast<int16_t>(bits)); break;
            case 'i':
            case 'l': lua_pushnumber(L, static_cast<int32_t>(bits)); break;
            default: lua_pushnumber(L, static_cast<lua_Number>(bits)); break;  // b, H, I, L
        }
        return true;
    }
};

}  // namespace

// Returns the next unread position, 1-based, followed by the values. Reading the bytes 34 12 with
// H gives 3 and 4660. When an item does not fit, reading stops there, and the values already read
// are still returned.
int str_unpack(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    size_t lf;
    const char* f = luaL_checklstring(L, 2, &lf);
    const char* end = f + lf;
    lua_Number init = luaL_optnumber(L, 3, 1);
    // Converts the 1-based start to an offset: 3 becomes 2. Values up to 1 and NaN start at the
    // beginning, and one past the end is clamped to length, which keeps the rule pos <= length.
    size_t start = init > 1 ? (init - 1 < static_cast<lua_Number>(length) ? static_cast<size_t>(init - 1) : length) : 0;
    TUnpacker unpacker{L, reinterpret_cast<const unsigned char*>(s), length, start};
    lua_pushnil(L);  // replaced by the position at the end
    // The slot is reserved before the values are pushed, because the position comes first in the
    // results but is known only at the end. It also accounts for the initial 1 in results.
    int position = lua_gettop(L);
    int results = 1;
    bool wide = false;
    bool stopped = false;
    while (f < end && !stopped) {
        char code = *f++;
        long count = readCount(&f, end);
        if (count <= 0) count = 1;
        if (applyModifier(code, &unpacker.big, &wide)) continue;
        if (isStringCode(code)) {
            // Under A the count is the length of one string, not a repetition: A3 reads a single
            // string of 3 characters, whereas in str_pack it takes three arguments.
            long items = code == 'A' ? 1 : count;
            for (long i = 0; i < items && !stopped; i++) {
                // A repeat count can push far more values than the stack slots Lua guarantees a C
                // function, so room is requested before each item.
                luaL_checkstack(L, 1, "too many results to unpack");
                if (unpacker.String(code, wide, count))
                    results++;
                else
                    stopped = true;
            }
        } else if (isNumberCode(code)) {
            for (long i = 0; i < count && !stopped; i++) {
                luaL_checkstack(L, 1, "too many results to unpack");
                if (unpacker.Number(code))
                    results++;
                else
                    stopped = true;
            }
        } else {
            return badCode(L, code);
        }
        wide = false;
    }
    lua_pushnumber(L, static_cast<lua_Number>(unpacker.pos + 1));
    // Pops the number into the reserved slot, leaving the position and the values as the top
    // results entries of the stack.
    lua_replace(L, position);
    return results;
}
