// The auxiliary library. Messages keep the interpreter's established wording, because scripts
// and their tests match on them ("bad argument #1 to `insert' (table expected, got nil)").
#include "script/lua/lauxlib.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/File.h"
#include "script/lua/api.h"
#include "script/lua/table.h"

namespace {

// Slots of the registry used by the library itself; luaL_ref hands out keys above them.
constexpr int kFreeListRef = 1;
constexpr int kReservedRefs = 2;

int absIndex(lua_State* L, int i) { return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1; }

void tagError(lua_State* L, int narg, int tag) { luaL_typerror(L, narg, lua_typename(L, tag)); }

}  // namespace

int luaL_numbertoint(lua_Number n) {
    if (!(n == n)) return 0;
    if (n >= static_cast<lua_Number>(INT_MAX)) return INT_MAX;
    if (n <= static_cast<lua_Number>(INT_MIN)) return INT_MIN;
    return static_cast<int>(n);
}

long luaL_numbertolong(lua_Number n) {
    if (!(n == n)) return 0;
    // 2^63 is the first double past LONG_MAX; comparing against it avoids the rounding of LONG_MAX.
    if (n >= 9223372036854775808.0) return LONG_MAX;
    if (n <= -9223372036854775808.0) return LONG_MIN;
    return static_cast<long>(n);
}

void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup) {
    if (libname) {
        lua_pushstring(L, libname);
        lua_gettable(L, LUA_GLOBALSINDEX);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, libname);
            lua_pushvalue(L, -2);
            lua_settable(L, LUA_GLOBALSINDEX);
        }
        lua_insert(L, -(nup + 1));
    }
    for (; l->name; l++) {
        lua_pushstring(L, l->name);
        for (int i = 0; i < nup; i++) lua_pushvalue(L, -(nup + 1));
        lua_pushcclosure(L, l->func, nup);
        lua_settable(L, -(nup + 3));
    }
    lua_pop(L, nup);
}

int luaL_getmetafield(lua_State* L, int obj, const char* e) {
    if (!lua_getmetatable(L, obj)) return 0;
    lua_pushstring(L, e);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    lua_remove(L, -2);
    return 1;
}

int luaL_callmeta(lua_State* L, int obj, const char* e) {
    obj = absIndex(L, obj);
    if (!luaL_getmetafield(L, obj, e)) return 0;
    lua_pushvalue(L, obj);
    lua_call(L, 1, 1);
    return 1;
}

int luaL_argerror(lua_State* L, int narg, const char* extramsg) {
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) return luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
    lua_getinfo(L, "n", &ar);
    // For a method call the object is argument 0 as the script wrote it.
    if (ar.namewhat && std::strcmp(ar.namewhat, "method") == 0) {
        narg--;
        if (narg == 0) return luaL_error(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
    }
    return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name ? ar.name : "?", extramsg);
}

int luaL_typerror(lua_State* L, int narg, const char* tname) {
    const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
    return luaL_argerror(L, narg, msg);
}

void luaL_checkstack(lua_State* L, int sz, const char* msg) {
    if (!lua_checkstack(L, sz)) luaL_error(L, "stack overflow (%s)", msg);
}

void luaL_checktype(lua_State* L, int narg, int t) {
    if (lua_type(L, narg) != t) tagError(L, narg, t);
}

void luaL_checkany(lua_State* L, int narg) {
    if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char* luaL_checklstring(lua_State* L, int narg, size_t* len) {
    const char* s = lua_tostring(L, narg);
    if (!s) tagError(L, narg, LUA_TSTRING);
    if (len) *len = lua_strlen(L, narg);
    return s;
}

const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len) {
    if (lua_isnoneornil(L, narg)) {
        if (len) *len = def ? std::strlen(def) : 0;
        return def;
    }
    return luaL_checklstring(L, narg, len);
}

lua_Number luaL_checknumber(lua_State* L, int narg) {
    lua_Number d = lua_tonumber(L, narg);
    if (d == 0 && !lua_isnumber(L, narg)) tagError(L, narg, LUA_TNUMBER);
    return d;
}

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def) {
    if (lua_isnoneornil(L, narg)) return def;
    return luaL_checknumber(L, narg);
}

int luaL_newmetatable(lua_State* L, const char* tname) {
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1)) return 0;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, tname);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry[tname] = mt
    lua_pushvalue(L, -1);
    lua_pushstring(L, tname);
    lua_rawset(L, LUA_REGISTRYINDEX);  // registry[mt] = tname, to name a userdata's type
    return 1;
}

void luaL_getmetatable(lua_State* L, const char* tname) {
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void* luaL_checkudata(lua_State* L, int ud, const char* tname) {
    ud = absIndex(L, ud);
    if (!lua_getmetatable(L, ud)) return nullptr;
    luaL_getmetatable(L, tname);
    bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same ? lua_touserdata(L, ud) : nullptr;
}

void luaL_where(lua_State* L, int level) {
    lua_Debug ar;
    if (lua_getstack(L, level, &ar)) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushlstring(L, "", 0);
}

int luaL_error(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    lua_concat(L, 2);
    return lua_error(L);
}

int luaL_findstring(const char* name, const char* const list[]) {
    for (int i = 0; list[i]; i++)
        if (std::strcmp(list[i], name) == 0) return i;
    return -1;
}

// ---- Array sizes -------------------------------------------------------------------------

void luaL_setn(lua_State* L, int t, int n) {
    const luai::TValue* o = luai::indexvalue(L, t);
    if (luai::ttistable(o)) luai::setn(L, luai::hvalue(o), n);
}

int luaL_getn(lua_State* L, int t) {
    const luai::TValue* o = luai::indexvalue(L, t);
    return luai::ttistable(o) ? luai::getn(L, luai::hvalue(o)) : 0;
}

// ---- References --------------------------------------------------------------------------

// Freed keys form a list threaded through the table: t[kFreeListRef] holds the first free key,
// and each free slot holds the next one (0 ends the list).
int luaL_ref(lua_State* L, int t) {
    t = absIndex(L, t);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    lua_rawgeti(L, t, kFreeListRef);
    int ref = luaL_numbertoint(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (ref > kReservedRefs) {
        lua_rawgeti(L, t, ref);
        lua_rawseti(L, t, kFreeListRef);
    } else {
        ref = luaL_getn(L, t);
        if (ref < kReservedRefs) ref = kReservedRefs;
        ref++;
        luaL_setn(L, t, ref);
    }
    lua_rawseti(L, t, ref);
    return ref;
}

void luaL_unref(lua_State* L, int t, int ref) {
    if (ref <= kReservedRefs) return;
    t = absIndex(L, t);
    lua_rawgeti(L, t, kFreeListRef);
    lua_rawseti(L, t, ref);
    lua_pushnumber(L, ref);
    lua_rawseti(L, t, kFreeListRef);
}

// ---- Loading -----------------------------------------------------------------------------

namespace {

struct TFileReader {
    TFile* mFile = nullptr;
    // A first line starting with '#' (an interpreter line) is left out; its newline is kept
    // so that line numbers stay right.
    bool mSkipFirstLine = false;
    char mBuffer[LUAL_BUFFERSIZE];
};

const char* readFile(lua_State*, void* ud, size_t* size) {
    auto* reader = static_cast<TFileReader*>(ud);
    if (reader->mSkipFirstLine) {
        reader->mSkipFirstLine = false;
        int c;
        while ((c = FileGetc(reader->mFile)) != -1 && c != '\n') {}
        if (c == '\n') {
            reader->mBuffer[0] = '\n';
            *size = 1;
            return reader->mBuffer;
        }
    }
    if (FileEof(reader->mFile)) {
        *size = 0;
        return nullptr;
    }
    int got = FileRead(reader->mFile, reader->mBuffer, static_cast<int>(sizeof reader->mBuffer));
    *size = got > 0 ? static_cast<size_t>(got) : 0;
    return *size > 0 ? reader->mBuffer : nullptr;
}

std::atomic<bool> gDiskPaths{false};

// The file layer cannot say why an open failed; errno tells when the host set it.
const char* openFailure() { return std::strerror(errno != 0 ? errno : ENOENT); }

int fileError(lua_State* L, int nameIndex, const char* reason) {
    const char* name = lua_tostring(L, nameIndex) + 1;
    lua_pushfstring(L, "cannot read %s: %s", name, reason);
    lua_remove(L, nameIndex);
    return LUA_ERRFILE;
}

struct TBufferReader {
    const char* mData;
    size_t mSize;
};

const char* readBuffer(lua_State*, void* ud, size_t* size) {
    auto* reader = static_cast<TBufferReader*>(ud);
    if (reader->mSize == 0) {
        *size = 0;
        return nullptr;
    }
    *size = reader->mSize;
    reader->mSize = 0;
    return reader->mData;
}

}  // namespace

void luaL_usediskpaths(int on) { gDiskPaths = on != 0; }

int luaL_loadfile(lua_State* L, const char* filename) {
    if (!filename) {
        lua_pushlstring(L, "cannot read: no file name given", 31);
        return LUA_ERRFILE;
    }
    int nameIndex = lua_gettop(L) + 1;
    lua_pushfstring(L, "@%s", filename);
    std::string logical = gDiskPaths ? std::string("::") + filename : std::string(filename);
    TFileReader reader;
    errno = 0;
    reader.mFile = FileOpen(logical.c_str(), kFileReadText);
    if (!reader.mFile) return fileError(L, nameIndex, openFailure());
    int c = FileGetc(reader.mFile);
    if (c == '#') {
        reader.mSkipFirstLine = true;
    } else if (c != -1) {
        FileUngetc(reader.mFile);
    }
    if (c != '#' && !(c >= 0 && (std::isspace(c) || std::isprint(c)))) {
        // A binary chunk, a UTF-16 byte-order mark or an empty file: read the bytes untouched.
        FileClose(reader.mFile);
        errno = 0;
        reader.mFile = FileOpen(logical.c_str(), kFileReadBinary);
        if (!reader.mFile) return fileError(L, nameIndex, openFailure());
    }
    int status = lua_load(L, readFile, &reader, lua_tostring(L, -1));
    bool readError = FileError(reader.mFile);
    FileClose(reader.mFile);
    if (readError) {
        lua_settop(L, nameIndex);
        return fileError(L, nameIndex, std::strerror(EIO));
    }
    lua_remove(L, nameIndex);
    return status;
}

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    TBufferReader reader{buff, size};
    return lua_load(L, readBuffer, &reader, name);
}

namespace {

int runLoaded(lua_State* L, int status) {
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0) {
        lua_pushlstring(L, "_ALERT", 6);
        lua_gettable(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            lua_insert(L, -2);
            lua_call(L, 1, 0);
        } else {
            const char* msg = lua_tostring(L, -2);
            std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
            lua_pop(L, 2);
        }
    }
    return status;
}

}  // namespace

int lua_dofile(lua_State* L, const char* filename) { return runLoaded(L, luaL_loadfile(L, filename)); }

int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name) {
    return runLoaded(L, luaL_loadbuffer(L, buff, size, name));
}

int lua_dostring(lua_State* L, const char* str) { return lua_dobuffer(L, str, std::strlen(str), str); }

// ---- String buffers ----------------------------------------------------------------------
// What overflows the inline area collects in one growing block on the stack (lvl is 1 while it
// exists), so a long result is copied a constant number of times instead of being joined
// from many short strings.

namespace {

struct TAccumulator {
    size_t used;
    size_t capacity;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

size_t bufferUsed(const luaL_Buffer* B) { return static_cast<size_t>(B->p - B->buffer); }
size_t bufferFree(const luaL_Buffer* B) { return LUAL_BUFFERSIZE - bufferUsed(B); }

TAccumulator* newAccumulator(lua_State* L, size_t capacity) {
    auto* a = static_cast<TAccumulator*>(lua_newuserdata(L, sizeof(TAccumulator) + capacity));
    a->used = 0;
    a->capacity = capacity;
    return a;
}

// Appends n bytes to the accumulator at stack index `at` (-1 or -2), making it first when
// there is none (it is then placed at `at`).
void accumulate(luaL_Buffer* B, int at, const void* bytes, size_t n) {
    lua_State* L = B->L;
    TAccumulator* a;
    if (B->lvl == 0) {
        a = newAccumulator(L, n > LUAL_BUFFERSIZE ? 2 * n : 4 * LUAL_BUFFERSIZE);
        if (at == -2) lua_insert(L, -2);
        B->lvl = 1;
    } else {
        a = static_cast<TAccumulator*>(lua_touserdata(L, at));
    }
    if (n > a->capacity - a->used) {
        size_t capacity = a->capacity * 2 > a->used + n ? a->capacity * 2 : a->used + n;
        if (capacity >= 0xFFFFFFF0u) luaL_error(L, "string size overflow");
        TAccumulator* grown = newAccumulator(L, capacity);
        std::memcpy(grown->bytes(), a->bytes(), a->used);
        grown->used = a->used;
        lua_replace(L, at < 0 ? at - 1 : at);
        a = grown;
    }
    std::memcpy(a->bytes() + a->used, bytes, n);
    a->used += n;
}

// Moves the inline bytes to the accumulator at `at`.
void flushBuffer(luaL_Buffer* B, int at) {
    size_t used = bufferUsed(B);
    if (used == 0) return;
    accumulate(B, at, B->buffer, used);
    B->p = B->buffer;
}

// Pushes bytes as the buffer's kind of string: narrow, or wide with two bytes a unit.
void pushText(luaL_Buffer* B, const char* bytes, size_t n) {
    if (!B->wide) {
        lua_pushlstring(B->L, bytes, n);
        return;
    }
    // Copied out rather than cast: the bytes promise no alignment for units.
    std::u16string units(n / 2, u'\0');
    std::memcpy(units.data(), bytes, n / 2 * 2);
    lua_pushlwstring(B->L, units.data(), units.size());
}

}  // namespace

void luaL_buffinit(lua_State* L, luaL_Buffer* B) {
    B->L = L;
    B->p = B->buffer;
    B->lvl = 0;
    B->wide = 0;
}

char* luaL_prepbuffer(luaL_Buffer* B) {
    flushBuffer(B, -1);
    return B->buffer;
}

void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l) {
    if (l <= bufferFree(B)) {
        std::memcpy(B->p, s, l);
        B->p += l;
        return;
    }
    flushBuffer(B, -1);
    if (l <= bufferFree(B)) {
        std::memcpy(B->p, s, l);
        B->p += l;
    } else {
        accumulate(B, -1, s, l);
    }
}

void luaL_addstring(luaL_Buffer* B, const char* s) { luaL_addlstring(B, s, std::strlen(s)); }

namespace {

// Gives the value on the top the buffer's width: a wide buffer widens each byte of narrow
// text to a unit, a narrow one keeps the low byte of each unit (as tostring does).
void matchWidth(luaL_Buffer* B) {
    lua_State* L = B->L;
    int type = lua_type(L, -1);
    if (B->wide && type == LUA_TSTRING) {
        const char* s = lua_tostring(L, -1);
        std::u16string units(lua_strlen(L, -1), u'\0');
        for (size_t i = 0; i < units.size(); i++) units[i] = static_cast<unsigned char>(s[i]);
        lua_pushlwstring(L, units.data(), units.size());
    } else if (!B->wide && type == LUA_TWSTRING) {
        const lua_WChar* w = lua_towstring(L, -1);
        std::string bytes(lua_strlen(L, -1), '\0');
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(w[i] & 0xFF);
        lua_pushlstring(L, bytes.data(), bytes.size());
    } else {
        return;
    }
    lua_remove(L, -2);
}

}  // namespace

void luaL_addvalue(luaL_Buffer* B) {
    lua_State* L = B->L;
    matchWidth(B);
    // A number becomes its text in place.
    const void* s =
        B->wide ? static_cast<const void*>(lua_towstring(L, -1)) : static_cast<const void*>(lua_tostring(L, -1));
    size_t length = s ? lua_strlen(L, -1) * (B->wide ? 2 : 1) : 0;
    if (length <= bufferFree(B)) {
        if (length > 0) std::memcpy(B->p, s, length);
        B->p += length;
    } else {
        // Too long for the inline area: the bytes before it and then its own go to the
        // accumulator below it.
        flushBuffer(B, -2);
        accumulate(B, -2, s, length);
    }
    lua_pop(L, 1);
}

void luaL_pushresult(luaL_Buffer* B) {
    if (B->lvl == 0) {
        pushText(B, B->buffer, bufferUsed(B));
    } else {
        flushBuffer(B, -1);
        auto* a = static_cast<TAccumulator*>(lua_touserdata(B->L, -1));
        pushText(B, a->bytes(), a->used);
        lua_replace(B->L, -2);
    }
    B->p = B->buffer;
    B->lvl = 1;
}
