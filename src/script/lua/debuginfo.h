// Error raising with positions and variable names, and the stack inspection behind
// lua_getstack / lua_getinfo.
#ifndef TESSAVALE_SCRIPT_LUA_DEBUGINFO_H
#define TESSAVALE_SCRIPT_LUA_DEBUGINFO_H

#include <cstdarg>

#include "script/lua/state.h"
#include "script/lua/strings.h"

namespace luai {

// Raises an error with the message formatted, prefixed by "chunk:line:" when a Lua
// function is running.
[[noreturn]] void runerror(lua_State* L, const char* fmt, ...);
[[noreturn]] void typeerror(lua_State* L, const TValue* o, const char* opname);
[[noreturn]] void concaterror(lua_State* L, const TValue* p1, const TValue* p2);
[[noreturn]] void aritherror(lua_State* L, const TValue* p1, const TValue* p2);
[[noreturn]] void ordererror(lua_State* L, const TValue* p1, const TValue* p2);
// Raises the value on the stack top, after passing it through the error handler.
[[noreturn]] void errormsg(lua_State* L);
[[noreturn]] void throwsyntax(lua_State* L);

int currentline(CallInfo* ci);
int getstack(lua_State* L, int level, lua_Debug* ar);
int getinfo(lua_State* L, const char* what, lua_Debug* ar);

}  // namespace luai

#endif
