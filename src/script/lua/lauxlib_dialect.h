// Auxiliary functions for wide strings, beside the stock auxiliary library.
#ifndef TESSAVALE_SCRIPT_LUA_LAUXLIB_DIALECT_H
#define TESSAVALE_SCRIPT_LUA_LAUXLIB_DIALECT_H

#include "script/lua/lua.h"

// The units of argument numArg (a number is converted in place); anything else raises the
// argument error "wstring expected, got <type>". The length in units goes to *len when asked.
const lua_WChar* luaL_checklwstring(lua_State* L, int numArg, size_t* len);
#define luaL_checkwstring(L, n) (luaL_checklwstring(L, (n), NULL))

#endif
