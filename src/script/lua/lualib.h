// The standard libraries a script state can open. Each luaopen_* function registers its
// functions (base into the globals, the others into a table of their own name) and may be
// called on a fresh state in any order.
#ifndef TESSAVALE_SCRIPT_LUA_LUALIB_H
#define TESSAVALE_SCRIPT_LUA_LUALIB_H

#include "script/lua/lua.h"

#define LUA_COLIBNAME "coroutine"
#define LUA_TABLIBNAME "table"
#define LUA_STRLIBNAME "string"
#define LUA_MATHLIBNAME "math"

// The global functions, _G, _VERSION, _LOADED and the coroutine table.
int luaopen_base(lua_State* L);
// The coroutine table alone; luaopen_base opens it too.
int luaopen_coroutine(lua_State* L);
int luaopen_table(lua_State* L);
int luaopen_string(lua_State* L);
// The math table, and the global __pow that the `^' operator calls.
int luaopen_math(lua_State* L);

// Older names of the same functions.
#define lua_baselibopen(L) luaopen_base(L)
#define lua_tablibopen(L) luaopen_table(L)
#define lua_strlibopen(L) luaopen_string(L)
#define lua_mathlibopen(L) luaopen_math(L)

#endif
