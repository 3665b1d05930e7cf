// The base library: the global functions every script can count on.
#include "script/lua/lauxlib.h"
#include "script/lua/lauxlib_dialect.h"
#include "script/lua/lualib.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Names of the globals require works with, and the search path used when neither the global
// nor the environment variable LUA_PATH gives one.
constexpr const char* kLoadedName = "_LOADED";
constexpr const char* kRequiredName = "_REQUIREDNAME";
constexpr const char* kDefaultPath = "?;?.lua";
// A wide string this long given to tonumber with a base is not a number.
constexpr size_t kMaxWideDigits = 100;

// The host's text is UTF-8, so wide text is written as its UTF-8 form; a lone surrogate half
// becomes U+FFFD rather than a byte sequence no reader accepts.
void writeWide(const lua_WChar* units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; i++) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// The converters are looked up once, before the first argument, at the slots after the
// arguments. Narrow text is written up to its first zero byte, as C text.
int base_print(lua_State* L) {
    int n = lua_gettop(L);
    lua_pushlstring(L, "tostring", 8);
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushlstring(L, "towstring", 9);
    lua_gettable(L, LUA_GLOBALSINDEX);
    const int narrowConverter = n + 1, wideConverter = n + 2;
    for (int i = 1; i <= n; i++) {
        bool wide = lua_type(L, i) == LUA_TWSTRING;
        lua_pushvalue(L, wide ? wideConverter : narrowConverter);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (wide && lua_type(L, -1) == LUA_TWSTRING) {
            if (i > 1) std::fputc('\t', stdout);
            writeWide(lua_towstring(L, -1), lua_strlen(L, -1));
        } else {
            const char* s = lua_tostring(L, -1);
            if (!s) return luaL_error(L, "`tostring' must return a string to `print'");
            if (i > 1) std::fputc('\t', stdout);
            std::fputs(s, stdout);
        }
        lua_pop(L, 1);
    }
    std::fputc('\n', stdout);
    return 0;
}

int digitValue(int c) {
    if (std::isdigit(c)) return c - '0';
    if (std::isalpha(c)) return std::tolower(c) - 'a' + 10;
    return 99;
}

// Reads an unsigned number in the given base the way a 32-bit strtoul does (leading blanks, an
// optional sign, saturation at 2^32-1, a minus sign negating modulo 2^32), then demands that
// only blanks follow. Returns false when the text is not such a number.
bool parseInBase(const char* s, size_t length, int base, lua_Number* result) {
    const char* end = s + length;
    while (s < end && std::isspace(static_cast<unsigned char>(*s))) s++;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    // Base 16 allows the usual 0x prefix before its digits.
    if (base == 16 && end - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(s[2])))
        s += 2;
    const char* digits = s;
    uint64_t value = 0;
    bool overflow = false;
    for (; s < end && digitValue(static_cast<unsigned char>(*s)) < base; s++) {
        value = value * static_cast<unsigned>(base) + digitValue(static_cast<unsigned char>(*s));
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (s == digits) return false;
    while (s < end && std::isspace(static_cast<unsigned char>(*s))) s++;
    if (s != end) return false;
    if (overflow)
        value = 0xFFFFFFFFu;
    else if (negative)
        value = (0x100000000u - value) & 0xFFFFFFFFu;
    *result = static_cast<lua_Number>(value);
    return true;
}

int base_tonumber(lua_State* L) {
    int base = luaL_optint(L, 2, 10);
    if (base == 10) {
        luaL_checkany(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        std::string narrowed;
        const char* s = nullptr;
        size_t length = 0;
        if (lua_type(L, 1) == LUA_TWSTRING) {
            // Digits are ASCII, so the low byte of each unit is enough; long texts are no numbers.
            length = lua_strlen(L, 1);
            if (length < kMaxWideDigits) {
                const lua_WChar* units = lua_towstring(L, 1);
                for (size_t i = 0; i < length; i++) narrowed += static_cast<char>(units[i] & 0xFF);
                s = narrowed.c_str();
            }
        } else {
            s = luaL_checklstring(L, 1, &length);
        }
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        lua_Number n;
        if (s && parseInBase(s, length, base, &n)) {
            lua_pushnumber(L, n);
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

int base_error(lua_State* L) {
    int level = luaL_optint(L, 2, 1);
    luaL_checkany(L, 1);
    if (lua_isstring(L, 1) && level > 0) {
        lua_settop(L, 1);
        luaL_prefixwhere(L, level);
    } else {
        lua_settop(L, 1);  // the message itself, not the level, is raised
    }
    return lua_error(L);
}

int base_getmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_getmetafield(L, 1, "__metatable");  // a protected metatable shows its stand-in
    return 1;
}

int base_setmetatable(lua_State* L) {
    int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable")) return luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// Pushes the function argument 1 names: a function, or a stack level (default 1, the caller).
void pushFunctionArg(lua_State* L) {
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
        return;
    }
    int level = luaL_optint(L, 1, 1);
    luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
    lua_Debug ar;
    if (lua_getstack(L, level, &ar) == 0) luaL_argerror(L, 1, "invalid level");
    lua_getinfo(L, "f", &ar);
    if (lua_isnil(L, -1)) luaL_error(L, "no function environment for tail call at level %d", level);
}

// Pushes the environment of the function on the top and its "__fenv" field; true when that
// field is set, which marks the environment as protected.
bool pushEnvironment(lua_State* L) {
    lua_getfenv(L, -1);
    lua_pushlstring(L, "__fenv", 6);
    lua_rawget(L, -2);
    return !lua_isnil(L, -1);
}

int base_getfenv(lua_State* L) {
    pushFunctionArg(L);
    if (!pushEnvironment(L)) lua_pop(L, 1);
    return 1;
}

int base_setfenv(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    pushFunctionArg(L);
    if (pushEnvironment(L)) luaL_error(L, "`setfenv' cannot change a protected environment");
    lua_pop(L, 2);
    lua_pushvalue(L, 2);
    if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {
        lua_replace(L, LUA_GLOBALSINDEX);  // level 0: the globals of the running thread
    } else if (lua_iscfunction(L, -2) || lua_setfenv(L, -2) == 0) {
        luaL_error(L, "`setfenv' cannot change environment of given function");
    }
    return 0;
}

int base_rawequal(lua_State* L) {
    luaL_checkany(L, 1);
    luaL_checkany(L, 2);
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

int base_rawget(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int base_rawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

int base_gcinfo(lua_State* L) {
    lua_pushnumber(L, lua_getgccount(L));
    lua_pushnumber(L, lua_getgcthreshold(L));
    return 2;
}

int base_collectgarbage(lua_State* L) {
    lua_setgcthreshold(L, luaL_optint(L, 1, 0));
    return 0;
}

int base_type(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

int base_next(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    return 1;
}

// pairs hands out whatever the global `next' is when it is called.
int base_pairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushlstring(L, "next", 4);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

// ipairs is its own iterator: called with the table alone it hands out the global `ipairs',
// the table and 0; called with an index it gives the next index and value.
int base_ipairs(lua_State* L) {
    lua_Number i = lua_tonumber(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    if (i == 0 && lua_isnone(L, 2)) {
        lua_pushlstring(L, "ipairs", 6);
        lua_rawget(L, LUA_GLOBALSINDEX);
        lua_pushvalue(L, 1);
        lua_pushnumber(L, 0);
        return 3;
    }
    i++;
    lua_pushnumber(L, i);
    lua_rawgeti(L, 1, luaL_numbertoint(i));
    return lua_isnil(L, -1) ? 0 : 2;
}

// Turns the status of a load into results: the function, or nil and the message.
int loadResult(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int base_loadstring(lua_State* L) {
    size_t length;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* chunkname = luaL_optstring(L, 2, s);
    return loadResult(L, luaL_loadbuffer(L, s, length, chunkname));
}

int base_loadfile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    return loadResult(L, luaL_loadfile(L, name));
}

int base_dofile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (luaL_loadfile(L, name) != 0) lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

int base_assert(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_toboolean(L, 1)) return luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
    lua_settop(L, 1);
    return 1;
}

int base_unpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    int n = luaL_getn(L, 1);
    luaL_checkstack(L, n, "table too big to unpack");
    for (int i = 1; i <= n; i++) lua_rawgeti(L, 1, i);
    return n;
}

int base_pcall(lua_State* L) {
    luaL_checkany(L, 1);
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int base_xpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);  // the handler goes below the function
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

int base_tostring(lua_State* L) {
    luaL_checkany(L, 1);
    if (luaL_callmeta(L, 1, "__tostring")) return 1;
    const char* kind = nullptr;
    switch (lua_type(L, 1)) {
        case LUA_TNUMBER: lua_pushstring(L, lua_tostring(L, 1)); return 1;
        case LUA_TSTRING: lua_pushvalue(L, 1); return 1;
        case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false"); return 1;
        case LUA_TNIL: lua_pushlstring(L, "nil", 3); return 1;
        case LUA_TWSTRING: {
            // The narrow form of wide text keeps the low byte of each unit.
            const lua_WChar* units = lua_towstring(L, 1);
            size_t length = lua_strlen(L, 1);
            std::string text(length, '\0');
            for (size_t i = 0; i < length; i++) text[i] = static_cast<char>(units[i] & 0xFF);
            lua_pushlstring(L, text.data(), text.size());
            return 1;
        }
        case LUA_TTABLE: kind = "table"; break;
        case LUA_TFUNCTION: kind = "function"; break;
        case LUA_TTHREAD: kind = "thread"; break;
        default: kind = "userdata"; break;
    }
    char address[64];
    std::snprintf(address, sizeof address, "%p", lua_topointer(L, 1));
    lua_pushfstring(L, "%s: %s", kind, address);
    return 1;
}

// Each byte of the text becomes the unit of the same value.
void pushWidened(lua_State* L, const char* text, size_t length) {
    std::u16string units(length, u'\0');
    for (size_t i = 0; i < length; i++) units[i] = static_cast<unsigned char>(text[i]);
    lua_pushlwstring(L, units.data(), units.size());
}

// Unlike tostring, no __tostring field is consulted.
int base_towstring(lua_State* L) {
    luaL_checkany(L, 1);
    const char* kind = nullptr;
    const void* address = nullptr;
    switch (lua_type(L, 1)) {
        case LUA_TWSTRING: lua_settop(L, 1); return 1;
        case LUA_TNUMBER:
            lua_settop(L, 1);
            lua_towstring(L, 1);  // converted in its slot
            return 1;
        case LUA_TSTRING: pushWidened(L, lua_tostring(L, 1), lua_strlen(L, 1)); return 1;
        case LUA_TNIL: pushWidened(L, "nil", 3); return 1;
        case LUA_TBOOLEAN:
            if (lua_toboolean(L, 1))
                pushWidened(L, "true", 4);
            else
                pushWidened(L, "false", 5);
            return 1;
        case LUA_TTABLE:
            kind = "table";
            address = lua_topointer(L, 1);
            break;
        case LUA_TFUNCTION:
            kind = "function";
            address = lua_topointer(L, 1);
            break;
        case LUA_TTHREAD:
            kind = "thread";
            address = lua_topointer(L, 1);
            break;
        default:
            kind = "userdata";
            address = lua_touserdata(L, 1);
            break;  // a reference shows its object
    }
    char text[64];
    int length = std::snprintf(text, sizeof text, "%s: %p", kind, address);
    pushWidened(L, text, length > 0 ? static_cast<size_t>(length) : 0);
    return 1;
}

// ---- require -----------------------------------------------------------------------------

// The search path: the global LUA_PATH, else the environment variable, else the default.
std::string searchPath(lua_State* L) {
    lua_pushlstring(L, "LUA_PATH", 8);
    lua_gettable(L, LUA_GLOBALSINDEX);
    std::string path;
    if (lua_isstring(L, -1)) {
        path.assign(lua_tostring(L, -1), lua_strlen(L, -1));
    } else {
        const char* env = std::getenv("LUA_PATH");
        path = env ? env : kDefaultPath;
    }
    lua_pop(L, 1);
    return path;
}

std::string fillTemplate(const std::string& pattern, const char* name, size_t nameLength) {
    std::string file;
    for (char c : pattern) {
        if (c == '?')
            file.append(name, nameLength);
        else
            file += c;
    }
    return file;
}

void setGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void getGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_gettable(L, LUA_GLOBALSINDEX);
}

int base_require(lua_State* L) {
    size_t nameLength;
    const char* name = luaL_checklstring(L, 1, &nameLength);
    lua_settop(L, 1);
    getGlobal(L, kLoadedName);
    if (!lua_istable(L, 2)) return luaL_error(L, "`%s' is not a table", kLoadedName);
    lua_pushvalue(L, 1);
    lua_rawget(L, 2);
    if (lua_toboolean(L, -1)) return 1;  // loaded before: its result again

    std::string path = searchPath(L);
    int status = LUA_ERRFILE;
    size_t start = 0;
    while (status == LUA_ERRFILE && start <= path.size()) {
        lua_settop(L, 3);
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string pattern = path.substr(start, end - start);
        start = end + 1;
        if (pattern.empty()) continue;
        status = luaL_loadfile(L, fillTemplate(pattern, name, nameLength).c_str());
    }
    if (status == LUA_ERRFILE) return luaL_error(L, "could not load package `%s' from path `%s'", name, path.c_str());
    if (status != 0) return luaL_error(L, "error loading package `%s' (%s)", name, lua_tostring(L, -1));

    // Run it with _REQUIREDNAME telling the package its name, then restore the previous one.
    getGlobal(L, kRequiredName);
    lua_insert(L, -2);
    lua_pushvalue(L, 1);
    setGlobal(L, kRequiredName);
    lua_call(L, 0, 1);
    lua_insert(L, -2);
    setGlobal(L, kRequiredName);
    if (lua_isnil(L, -1)) {
        lua_pushboolean(L, 1);
        lua_replace(L, -2);
    }
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, 2);
    return 1;
}

const luaL_reg kBaseFunctions[] = {
    {"error", base_error},
    {"getmetatable", base_getmetatable},
    {"setmetatable", base_setmetatable},
    {"getfenv", base_getfenv},
    {"setfenv", base_setfenv},
    {"next", base_next},
    {"ipairs", base_ipairs},
    {"pairs", base_pairs},
    {"print", base_print},
    {"tonumber", base_tonumber},
    {"tostring", base_tostring},
    {"towstring", base_towstring},
    {"type", base_type},
    {"assert", base_assert},
    {"unpack", base_unpack},
    {"rawequal", base_rawequal},
    {"rawget", base_rawget},
    {"rawset", base_rawset},
    {"pcall", base_pcall},
    {"xpcall", base_xpcall},
    {"collectgarbage", base_collectgarbage},
    {"gcinfo", base_gcinfo},
    {"loadfile", base_loadfile},
    {"dofile", base_dofile},
    {"loadstring", base_loadstring},
    {"require", base_require},
    {nullptr, nullptr},
};

// The registry names of the type tables of tags 1 to 9, so that hosts find them by name.
constexpr const char* kTypeTableNames[] = {"_boolean",  "_lightuserdata", "_number", "_string", "_table",
                                           "_function", "_userdata",      "_thread", "_wstring"};

void registerTypeTables(lua_State* L) {
    int tag = 1;
    for (const char* name : kTypeTableNames) {
        lua_pushstring(L, name);
        lua_pushtypemetatable(L, tag++);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

}  // namespace

int luaopen_base(lua_State* L) {
    lua_pushlstring(L, "_G", 2);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_openlib(L, nullptr, kBaseFunctions, 0);
    lua_pushlstring(L, "_VERSION", 8);
    lua_pushstring(L, LUA_VERSION);
    lua_rawset(L, -3);
    lua_settable(L, LUA_GLOBALSINDEX);  // _G, with the key pushed first
    luaopen_coroutine(L);
    lua_pop(L, 1);
    lua_pushstring(L, kLoadedName);
    lua_newtable(L);
    lua_settable(L, LUA_GLOBALSINDEX);
    registerTypeTables(L);
    return 0;
}
