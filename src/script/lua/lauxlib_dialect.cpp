/*
 * Checks wide string arguments, gathers 16-bit units in the auxiliary library's byte buffer and
 * puts a position before an error message. luaL_prefixwhere builds on the two buffer functions,
 * and luaL_wbuffinit has to run before luaL_addlwstring.
 */
#include "script/lua/lauxlib_dialect.h"

#include "script/lua/lauxlib.h"

#include <cstring>

const lua_WChar* luaL_checklwstring(lua_State* L, int numArg, size_t* len) {
    const lua_WChar* s = lua_towstring(L, numArg);
    if (s == nullptr) luaL_typerror(L, numArg, "wstring");
    if (len) *len = lua_strlen(L, numArg);
    return s;
}

void luaL_wbuffinit(lua_State* L, luaL_Buffer* B) {
    luaL_buffinit(L, B);
    B->wide = 1;
}

void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* units, size_t count) {
    for (size_t i = 0; i < count; i++) {
        // A unit takes two bytes and must not be split between pieces, so a single free byte
        // counts as full.
        if (B->buffer + LUAL_BUFFERSIZE - B->p < 2) luaL_prepbuffer(B);
        std::memcpy(B->p, &units[i], 2);
        B->p += 2;
    }
}

void luaL_prefixwhere(lua_State* L, int lvl) {
    luaL_where(L, lvl);
    if (lua_type(L, -2) == LUA_TWSTRING) {
        const char* where = lua_tostring(L, -1);
        size_t length = lua_strlen(L, -1);
        luaL_Buffer b;
        luaL_wbuffinit(L, &b);
        for (size_t i = 0; i < length; i++) {
            lua_WChar unit = static_cast<unsigned char>(where[i]);
            luaL_addlwstring(&b, &unit, 1);
        }
        luaL_pushresult(&b);
        lua_remove(L, -2);
    }
    lua_insert(L, -2);
    lua_concat(L, 2);
}
