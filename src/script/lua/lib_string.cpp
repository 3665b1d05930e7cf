// The string library, with the pattern matcher behind find, gfind and gsub.
#include "script/lua/call.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lib_string_dialect.h"
#include "script/lua/lualib.h"
#include "script/lua/value.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The longest result string.rep will build; a longer one fails as a failed allocation does
// ("not enough memory") rather than taking the process down.
constexpr size_t kMaxResultLength = 0x7FFFFFFF;

unsigned char byteAt(const char* p) { return static_cast<unsigned char>(*p); }

// Turns a relative string position (negative counts from the end) into a 1-based one.
long absolutePosition(long pos, size_t length) { return pos >= 0 ? pos : static_cast<long>(length) + pos + 1; }

int str_len(lua_State* L) {
    size_t length;
    luaL_checklstring(L, 1, &length);
    lua_pushnumber(L, static_cast<lua_Number>(length));
    return 1;
}

int str_sub(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    long start = absolutePosition(luaL_checklong(L, 2), length);
    long end = absolutePosition(luaL_optlong(L, 3, -1), length);
    if (start < 1) start = 1;
    if (end > static_cast<long>(length)) end = static_cast<long>(length);
    if (start <= end)
        lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
    else
        lua_pushlstring(L, "", 0);
    return 1;
}

template <int (*Convert)(int)>
int mapBytes(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < length; i++) luaL_putchar(&b, Convert(byteAt(s + i)));
    luaL_pushresult(&b);
    return 1;
}

int lowerByte(int c) { return std::tolower(c); }
int upperByte(int c) { return std::toupper(c); }

int str_rep(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    // The count is judged before it is clamped to an int: 1e10 copies are not INT_MAX copies.
    const lua_Number count = luaL_checknumber(L, 2);
    if (!(count >= 1) || length == 0) {
        lua_pushlstring(L, "", 0);
        return 1;
    }
    // Refused before any piece is built: building first would take gigabytes and seconds.
    if (count * static_cast<lua_Number>(length) > static_cast<lua_Number>(kMaxResultLength))
        luai::throwerror(L, LUA_ERRMEM);
    int n = luaL_numbertoint(count);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (n-- > 0) luaL_addlstring(&b, s, length);
    luaL_pushresult(&b);
    return 1;
}

int str_byte(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    long pos = absolutePosition(luaL_optlong(L, 2, 1), length);
    if (pos <= 0 || static_cast<size_t>(pos) > length) return 0;
    lua_pushnumber(L, byteAt(s + pos - 1));
    return 1;
}

int str_char(lua_State* L) {
    int n = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; i++) {
        int c = luaL_checkint(L, i);
        luaL_argcheck(L, static_cast<unsigned char>(c) == c, i, "invalid value");
        luaL_putchar(&b, c);
    }
    luaL_pushresult(&b);
    return 1;
}

int collectDump(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// What is dumped is the value on the top, as lua_dump takes it; only a script function
// without upvalues can be written.
int str_dump(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    std::string chunk;
    if (!lua_dump(L, collectDump, &chunk)) return luaL_error(L, "unable to dump given function");
    lua_pushlstring(L, chunk.data(), chunk.size());
    return 1;
}

// ---- Patterns ----------------------------------------------------------------------------

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr int kMaxCaptures = 32;
// Nesting of the matcher's recursion (an item with a suffix recurses once): far deeper than
// sensible patterns go, and still far from exhausting the C stack; deeper ones are refused.
constexpr int kMaxMatchDepth = 5000;
// Matching steps one call of find, gsub or a gfind iteration may take: a fixed allowance plus
// some for each byte of the subject. Nested repetitions ("a*a*a*...b") backtrack
// exponentially; past this budget (far beyond what a sensible pattern needs) the call is
// refused rather than left to run for years.
constexpr long long kMatchSteps = 5000000;
constexpr long long kMatchStepsPerByte = 200;
constexpr long kCaptureUnfinished = -1;
constexpr long kCapturePosition = -2;

class TMatcher {
public:
    TMatcher(lua_State* L, const char* src, size_t srcLength, const char* pattern, size_t patLength)
        : mL(L),
          mSrcInit(src),
          mSrcEnd(src + srcLength),
          mPatEnd(pattern + patLength),
          mStepBudget(kMatchSteps + kMatchStepsPerByte * static_cast<long long>(srcLength)) {}

    // Matches the pattern from p against the subject from s; the end of the match or NULL.
    const char* match(const char* s, const char* p) {
        mLevel = 0;
        mDepth = 0;
        return doMatch(s, p);
    }

    int level() const { return mLevel; }
    const char* subjectEnd() const { return mSrcEnd; }

    // Pushes capture i (or, when there are none, the whole match s..e for i == 0).
    void pushCapture(int i, const char* s, const char* e) {
        if (i >= mLevel) {
            if (i == 0 && s)
                lua_pushlstring(mL, s, static_cast<size_t>(e - s));
            else
                luaL_error(mL, "invalid capture index");
            return;
        }
        long l = mCapture[i].mLength;
        if (l == kCaptureUnfinished) luaL_error(mL, "unfinished capture");
        if (l == kCapturePosition)
            lua_pushnumber(mL, static_cast<lua_Number>(mCapture[i].mInit - mSrcInit + 1));
        else
            lua_pushlstring(mL, mCapture[i].mInit, static_cast<size_t>(l));
    }

    // Pushes all captures, or the whole match s..e when the pattern has none and s is given.
    int pushCaptures(const char* s, const char* e) {
        int n = (mLevel == 0 && s) ? 1 : mLevel;
        luaL_checkstack(mL, n, "too many captures");
        for (int i = 0; i < n; i++) pushCapture(i, s, e);
        return n;
    }

    // Capture index from the digit after an escape ('1' to '9'); raises for a bad one.
    int captureFromDigit(int digit) {
        int l = digit - '1';
        if (l < 0 || l >= mLevel || mCapture[l].mLength == kCaptureUnfinished) luaL_error(mL, "invalid capture index");
        return l;
    }

private:
    struct TCapture {
        const char* mInit;
        long mLength;
    };

    const char* doMatch(const char* s, const char* p) {
        if (++mDepth > kMaxMatchDepth || --mStepBudget < 0) luaL_error(mL, "pattern too complex");
        const char* r = matchItems(s, p);
        mDepth--;
        return r;
    }

    const char* matchItems(const char* s, const char* p) {
        for (;;) {
            if (p == mPatEnd) return s;
            switch (*p) {
                case '(':
                    if (p + 1 < mPatEnd && p[1] == ')') return startCapture(s, p + 2, kCapturePosition);
                    return startCapture(s, p + 1, kCaptureUnfinished);
                case ')': return endCapture(s, p + 1);
                case kEscape:
                    if (p + 1 < mPatEnd) {
                        if (p[1] == 'b') return matchBalance(s, p + 2);
                        if (p[1] == 'f') {
                            p += 2;
                            if (p == mPatEnd || *p != '[') luaL_error(mL, "missing `[' after `%%f' in pattern");
                            const char* ep = classEnd(p);
                            int prev = (s == mSrcInit) ? 0 : byteAt(s - 1);
                            int next = (s == mSrcEnd) ? 0 : byteAt(s);
                            if (matchSet(prev, p, ep - 1) || !matchSet(next, p, ep - 1)) return nullptr;
                            p = ep;
                            continue;
                        }
                        if (std::isdigit(byteAt(p + 1))) {
                            s = matchBackReference(s, p[1]);
                            if (!s) return nullptr;
                            p += 2;
                            continue;
                        }
                    }
                    break;
                case '$':
                    if (p + 1 == mPatEnd) return s == mSrcEnd ? s : nullptr;
                    break;
                default: break;
            }
            // A single character class, possibly followed by a repetition suffix.
            const char* ep = classEnd(p);
            bool m = s < mSrcEnd && matchSingle(byteAt(s), p, ep);
            char suffix = ep < mPatEnd ? *ep : '\0';
            switch (suffix) {
                case '?': {
                    if (m) {
                        const char* r = doMatch(s + 1, ep + 1);
                        if (r) return r;
                    }
                    p = ep + 1;
                    continue;
                }
                case '*': return maxExpand(s, p, ep);
                case '+': return m ? maxExpand(s + 1, p, ep) : nullptr;
                case '-': return minExpand(s, p, ep);
                default:
                    if (!m) return nullptr;
                    s++;
                    p = ep;
                    continue;
            }
        }
    }

    // The end of the single class starting at p: past an escape pair or a set.
    const char* classEnd(const char* p) {
        char c = *p++;
        if (c == kEscape) {
            if (p == mPatEnd) luaL_error(mL, "malformed pattern (ends with `%%')");
            return p + 1;
        }
        if (c == '[') {
            if (p < mPatEnd && *p == '^') p++;
            // The first character of a set is taken literally, so "[]]" holds a bracket.
            do {
                if (p == mPatEnd) luaL_error(mL, "malformed pattern (missing `]')");
                c = *p++;
                if (c == kEscape) {
                    if (p == mPatEnd) luaL_error(mL, "malformed pattern (missing `]')");
                    p++;
                }
            } while (p == mPatEnd || *p != ']');
            return p + 1;
        }
        return p;
    }

    static bool matchClass(int c, int cl) {
        bool r;
        // Class letters are ASCII, so folding case needs no locale lookup.
        bool upper = cl >= 'A' && cl <= 'Z';
        switch (upper ? cl + ('a' - 'A') : cl) {
            case 'a': r = std::isalpha(c); break;
            case 'c': r = std::iscntrl(c); break;
            case 'd': r = std::isdigit(c); break;
            case 'l': r = std::islower(c); break;
            case 'p': r = std::ispunct(c); break;
            case 's': r = std::isspace(c); break;
            case 'u': r = std::isupper(c); break;
            case 'w': r = std::isalnum(c); break;
            case 'x': r = std::isxdigit(c); break;
            case 'z': r = c == 0; break;
            default: return cl == c;
        }
        return upper ? !r : r;
    }

    // p points at '[', ec at the closing ']'.
    static bool matchSet(int c, const char* p, const char* ec) {
        bool accept = true;
        p++;
        if (*p == '^') {
            accept = false;
            p++;
        }
        for (; p < ec; p++) {
            if (*p == kEscape) {
                p++;
                if (matchClass(c, byteAt(p))) return accept;
            } else if (p + 2 < ec && p[1] == '-') {
                if (byteAt(p) <= c && c <= byteAt(p + 2)) return accept;
                p += 2;
            } else if (byteAt(p) == c) {
                return accept;
            }
        }
        return !accept;
    }

    static bool matchSingle(int c, const char* p, const char* ep) {
        switch (*p) {
            case '.': return true;
            case kEscape: return matchClass(c, byteAt(p + 1));
            case '[': return matchSet(c, p, ep - 1);
            default: return byteAt(p) == c;
        }
    }

    const char* matchBalance(const char* s, const char* p) {
        if (p + 1 >= mPatEnd) luaL_error(mL, "unbalanced pattern");
        if (s >= mSrcEnd || *s != *p) return nullptr;
        char open = p[0];
        char close = p[1];
        int depth = 1;
        for (const char* q = s + 1; q < mSrcEnd; q++) {
            if (*q == close) {
                if (--depth == 0) return doMatch(q + 1, p + 2);
            } else if (*q == open) {
                depth++;
            }
        }
        return nullptr;
    }

    const char* matchBackReference(const char* s, int digit) {
        int l = captureFromDigit(digit);
        size_t length = static_cast<size_t>(mCapture[l].mLength);
        if (static_cast<size_t>(mSrcEnd - s) >= length && std::memcmp(mCapture[l].mInit, s, length) == 0)
            return s + length;
        return nullptr;
    }

    const char* maxExpand(const char* s, const char* p, const char* ep) {
        size_t count = 0;
        while (s + count < mSrcEnd && matchSingle(byteAt(s + count), p, ep)) count++;
        // Try the longest run first, giving back one character at a time.
        for (;;) {
            const char* r = doMatch(s + count, ep + 1);
            if (r) return r;
            if (count == 0) return nullptr;
            count--;
        }
    }

    const char* minExpand(const char* s, const char* p, const char* ep) {
        for (;;) {
            const char* r = doMatch(s, ep + 1);
            if (r) return r;
            if (s < mSrcEnd && matchSingle(byteAt(s), p, ep))
                s++;
            else
                return nullptr;
        }
    }

    const char* startCapture(const char* s, const char* p, long what) {
        if (mLevel >= kMaxCaptures) luaL_error(mL, "too many captures");
        mCapture[mLevel].mInit = s;
        mCapture[mLevel].mLength = what;
        mLevel++;
        const char* r = doMatch(s, p);
        if (!r) mLevel--;
        return r;
    }

    const char* endCapture(const char* s, const char* p) {
        int l = openCapture();
        mCapture[l].mLength = s - mCapture[l].mInit;
        const char* r = doMatch(s, p);
        if (!r) mCapture[l].mLength = kCaptureUnfinished;
        return r;
    }

    int openCapture() {
        for (int l = mLevel - 1; l >= 0; l--)
            if (mCapture[l].mLength == kCaptureUnfinished) return l;
        luaL_error(mL, "invalid pattern capture");
        return 0;
    }

    lua_State* mL;
    const char* mSrcInit;
    const char* mSrcEnd;
    const char* mPatEnd;
    int mLevel = 0;
    int mDepth = 0;
    long long mStepBudget;
    TCapture mCapture[kMaxCaptures];
};

const char* findPlain(const char* s, size_t ls, const char* p, size_t lp) {
    if (lp == 0) return s;
    if (lp > ls) return nullptr;
    const char* last = s + (ls - lp);
    for (const char* q = s; q <= last; q++) {
        q = static_cast<const char*>(std::memchr(q, *p, static_cast<size_t>(last - q) + 1));
        if (!q) return nullptr;
        if (std::memcmp(q + 1, p + 1, lp - 1) == 0) return q;
    }
    return nullptr;
}

// A pattern ends at its first zero byte, as it always has for the matcher; a zero in it is
// written %z.
size_t patternLength(const char* p, size_t lp) {
    const void* zero = std::memchr(p, '\0', lp);
    return zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : lp;
}

bool hasSpecials(const char* p, size_t lp) {
    for (size_t i = 0; i < patternLength(p, lp); i++)
        if (std::strchr(kSpecials, p[i])) return true;
    return false;
}

int str_find(lua_State* L) {
    size_t ls, lp;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    long init = absolutePosition(luaL_optlong(L, 3, 1), ls) - 1;
    if (init < 0)
        init = 0;
    else if (static_cast<size_t>(init) > ls)
        init = static_cast<long>(ls);
    if (lua_toboolean(L, 4) || !hasSpecials(p, lp)) {
        const char* found = findPlain(s + init, ls - static_cast<size_t>(init), p, lp);
        if (found) {
            lua_pushnumber(L, static_cast<lua_Number>(found - s + 1));
            lua_pushnumber(L, static_cast<lua_Number>(found - s + lp));
            return 2;
        }
    } else {
        lp = patternLength(p, lp);
        bool anchor = lp > 0 && *p == '^';
        if (anchor) {
            p++;
            lp--;
        }
        TMatcher matcher(L, s, ls, p, lp);
        const char* start = s + init;
        do {
            const char* e = matcher.match(start, p);
            if (e) {
                lua_pushnumber(L, static_cast<lua_Number>(start - s + 1));
                lua_pushnumber(L, static_cast<lua_Number>(e - s));
                return matcher.pushCaptures(nullptr, nullptr) + 2;
            }
        } while (start++ < matcher.subjectEnd() && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

// The iterator made by gfind: upvalues are the subject, the pattern and the next position.
int gfindStep(lua_State* L) {
    size_t ls, lp;
    const char* s = lua_tostring(L, lua_upvalueindex(1));
    ls = lua_strlen(L, lua_upvalueindex(1));
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    lp = patternLength(p, lua_strlen(L, lua_upvalueindex(2)));
    size_t from = static_cast<size_t>(lua_tonumber(L, lua_upvalueindex(3)));
    TMatcher matcher(L, s, ls, p, lp);
    for (const char* src = s + from; src <= s + ls; src++) {
        const char* e = matcher.match(src, p);
        if (e) {
            size_t next = static_cast<size_t>(e - s);
            if (e == src) next++;  // an empty match moves on by one
            lua_pushnumber(L, static_cast<lua_Number>(next));
            lua_replace(L, lua_upvalueindex(3));
            return matcher.pushCaptures(src, e);
        }
    }
    return 0;
}

int str_gfind(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushnumber(L, 0);
    lua_pushcclosure(L, gfindStep, 3);
    return 1;
}

// Appends the replacement for the match s..e: the template at argument 3 with %1..%9 filled
// in, or the result of the function. A function giving no string or number replaces the
// match with nothing. A % at the very end of the template stands for the zero byte that
// ends every string.
void addReplacement(TMatcher& matcher, luaL_Buffer* b, const char* s, const char* e) {
    lua_State* L = b->L;
    if (lua_type(L, 3) != LUA_TFUNCTION) {
        const char* repl = lua_tostring(L, 3);
        size_t length = lua_strlen(L, 3);
        for (size_t i = 0; i < length; i++) {
            if (repl[i] != kEscape) {
                luaL_putchar(b, repl[i]);
                continue;
            }
            i++;
            if (!std::isdigit(byteAt(repl + i))) {
                luaL_putchar(b, repl[i]);
            } else {
                matcher.pushCapture(matcher.captureFromDigit(repl[i]), s, e);
                luaL_addvalue(b);
            }
        }
        return;
    }
    lua_pushvalue(L, 3);
    int n = matcher.pushCaptures(s, e);
    lua_call(L, n, 1);
    // The result is narrow text: wide text cannot go into it without losing its units.
    if (lua_type(L, -1) == LUA_TWSTRING) luaL_error(L, "invalid replacement value (a wstring)");
    if (lua_isstring(L, -1))
        luaL_addvalue(b);
    else
        lua_pop(L, 1);
}

int str_gsub(lua_State* L) {
    size_t ls, lp;
    const char* src = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    lp = patternLength(p, lp);
    int maxCount = luaL_optint(L, 4, static_cast<lua_Number>(ls) + 1);
    int type = lua_type(L, 3);
    luaL_argcheck(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION, 3,
                  "string or function expected");
    bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        p++;
        lp--;
    }
    TMatcher matcher(L, src, ls, p, lp);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    int count = 0;
    while (count < maxCount) {
        const char* e = matcher.match(src, p);
        if (e) {
            count++;
            addReplacement(matcher, &b, src, e);
        }
        if (e && e > src)
            src = e;
        else if (src < matcher.subjectEnd())
            luaL_putchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    luaL_addlstring(&b, src, static_cast<size_t>(matcher.subjectEnd() - src));
    luaL_pushresult(&b);
    lua_pushnumber(L, count);
    return 2;
}

// ---- format ------------------------------------------------------------------------------

constexpr const char* kFormatFlags = "-+ #0";
// Room for "%", five flags, two width digits, ".", two precision digits, the letter and NUL.
constexpr size_t kMaxSpec = 16;
// Enough for any conversion with a width and precision of at most 99.
constexpr size_t kMaxItem = 512;

void addQuoted(lua_State* L, luaL_Buffer* b, int arg) {
    size_t length;
    const char* s = luaL_checklstring(L, arg, &length);
    luaL_putchar(b, '"');
    for (size_t i = 0; i < length; i++) {
        switch (s[i]) {
            case '"':
            case '\\':
            case '\n':
                luaL_putchar(b, '\\');
                luaL_putchar(b, s[i]);
                break;
            case '\0': luaL_addlstring(b, "\\000", 4); break;
            default: luaL_putchar(b, s[i]); break;
        }
    }
    luaL_putchar(b, '"');
}

// Copies one conversion spec ("%-5.2f") from the format into spec; returns the position of
// its conversion letter.
const char* scanSpec(lua_State* L, const char* f, const char* end, char* spec) {
    const char* start = f;
    while (f < end && *f != '\0' && std::strchr(kFormatFlags, *f)) f++;
    if (f - start > static_cast<long>(std::strlen(kFormatFlags))) luaL_error(L, "invalid format (repeated flags)");
    for (int i = 0; i < 2 && f < end && std::isdigit(byteAt(f)); i++) f++;
    if (f < end && *f == '.') {
        f++;
        for (int i = 0; i < 2 && f < end && std::isdigit(byteAt(f)); i++) f++;
    }
    if (f < end && std::isdigit(byteAt(f))) luaL_error(L, "invalid format (width or precision too long)");
    if (f == end) luaL_error(L, "invalid option to `format'");
    spec[0] = '%';
    size_t n = static_cast<size_t>(f - start) + 1;
    std::memcpy(spec + 1, start, n);
    spec[n + 1] = '\0';
    return f;
}

// A number as an unsigned 32-bit value: truncated toward zero and taken modulo 2^32, so that
// negative numbers wrap as they do in C; NaN and numbers beyond 2^63 give 0.
unsigned int toUnsigned(lua_Number n) {
    if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0)) return 0;
    return static_cast<unsigned int>(static_cast<uint64_t>(static_cast<int64_t>(n)));
}

// The buffer keeps its pieces on the stack above the arguments, so a conversion with no
// argument left must be refused before anything reads that slot as if it were one.
void requireArgument(lua_State* L, int arg, int lastArg, const char* expected) {
    if (arg > lastArg) luaL_argerror(L, arg, lua_pushfstring(L, "%s expected, got no value", expected));
}

int str_format(lua_State* L) {
    int arg = 1;
    int lastArg = lua_gettop(L);
    size_t lf;
    const char* f = luaL_checklstring(L, arg, &lf);
    const char* end = f + lf;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    while (f < end) {
        if (*f != '%') {
            luaL_putchar(&b, *f++);
            continue;
        }
        if (++f < end && *f == '%') {
            luaL_putchar(&b, *f++);
            continue;
        }
        char spec[kMaxSpec];
        char item[kMaxItem];
        if (f + 1 < end && std::isdigit(byteAt(f)) && f[1] == '$')
            return luaL_error(L, "obsolete option (d$) to `format'");
        arg++;
        f = scanSpec(L, f, end, spec);
        char conversion = *f++;
        if (conversion != '\0' && std::strchr("cdiouxXeEfgG", conversion))
            requireArgument(L, arg, lastArg, "number");
        else if (conversion == 's' || conversion == 'q')
            requireArgument(L, arg, lastArg, "string");
        int written = 0;
        bool plain = spec[2] == '\0';  // no flags, width or precision
        switch (conversion) {
            case 'd':
            case 'i':
                if (plain) {
                    // The common "%d" without the C library: an int's digits.
                    lua_Number n = luaL_checkint(L, arg);
                    written = luai::number2str(n, item);
                    break;
                }
                [[fallthrough]];
            case 'c': written = std::snprintf(item, sizeof item, spec, luaL_checkint(L, arg)); break;
            case 'o':
            case 'u':
            case 'x':
            case 'X': written = std::snprintf(item, sizeof item, spec, toUnsigned(luaL_checknumber(L, arg))); break;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': written = std::snprintf(item, sizeof item, spec, luaL_checknumber(L, arg)); break;
            case 'q': addQuoted(L, &b, arg); continue;
            case 's': {
                size_t length;
                const char* s = luaL_checklstring(L, arg, &length);
                // Without a precision a long string goes in whole; it could not affect the padding.
                if (!std::strchr(spec, '.') && length >= 100) {
                    lua_pushvalue(L, arg);
                    luaL_addvalue(&b);
                    continue;
                }
                if (plain) {
                    // "%s" of a short string: its bytes up to a zero byte, as C's formatting.
                    const void* zero = std::memchr(s, '\0', length);
                    luaL_addlstring(&b, s, zero ? static_cast<size_t>(static_cast<const char*>(zero) - s) : length);
                    continue;
                }
                // With a precision the text is cut, and %s stops at a zero byte like C's.
                written = std::snprintf(item, sizeof item, spec, std::string(s, length).c_str());
                break;
            }
            default:
                if (!IsDialectConversion(conversion)) return luaL_error(L, "invalid option to `format'");
                AddDialectConversion(L, &b, conversion, arg, lastArg, &f, end);
                continue;
        }
        // The item ends at its first zero byte, so %c of 0 adds nothing.
        if (written > 0) luaL_addlstring(&b, item, std::strlen(item));
    }
    luaL_pushresult(&b);
    return 1;
}

const luaL_reg kStringFunctions[] = {
    {"len", str_len},
    {"sub", str_sub},
    {"lower", mapBytes<lowerByte>},
    {"upper", mapBytes<upperByte>},
    {"char", str_char},
    {"rep", str_rep},
    {"byte", str_byte},
    {"format", str_format},
    {"dump", str_dump},
    {"find", str_find},
    {"gfind", str_gfind},
    {"gsub", str_gsub},
    {"lualex", str_lualex},
    {"pack", str_pack},
    {"unpack", str_unpack},
    {nullptr, nullptr},
};

}  // namespace

int luaopen_string(lua_State* L) {
    luaL_openlib(L, LUA_STRLIBNAME, kStringFunctions, 0);
    // The library is also the type table of strings, so every string has its functions as
    // methods: s:upper(), s:find(p).
    lua_pushvalue(L, -1);
    lua_settypemetatable(L, LUA_TSTRING);
    return 1;
}
