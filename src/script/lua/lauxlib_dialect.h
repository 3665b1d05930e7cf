// Auxiliary functions for wide strings, beside the stock auxiliary library.
#ifndef TESSAVALE_SCRIPT_LUA_LAUXLIB_DIALECT_H
#define TESSAVALE_SCRIPT_LUA_LAUXLIB_DIALECT_H

#include "script/lua/lua.h"

// The units of argument numArg (a number is converted in place); anything else raises the
// argument error "wstring expected, got <type>". The length in units goes to *len when asked.
const lua_WChar* luaL_checklwstring(lua_State* L, int numArg, size_t* len);
#define luaL_checkwstring(L, n) (luaL_checklwstring(L, (n), NULL))

// Puts the position of the function at lvl (luaL_where) before the message on the top. A
// wide message gets the position as wide text, since narrow and wide text do not concatenate.
void luaL_prefixwhere(lua_State* L, int lvl);

struct luaL_Buffer;
// luaL_buffinit for a buffer of 16-bit units: its pieces and its result are wide strings.
void luaL_wbuffinit(lua_State* L, luaL_Buffer* B);
// Appends count units to a wide buffer.
void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* units, size_t count);

#endif
