#pragma once
// The few script functions the bare-interpreter suites give their states instead of the
// standard libraries, so that those suites depend on the core alone.

#include <cmath>
#include <initializer_list>

#include "script/lua/lua.h"

namespace luatest {

inline int Pcall(lua_State* L) {
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, status == 0);
    lua_insert(L, 1);
    return lua_gettop(L);
}

inline int SetMetatable(lua_State* L) {
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

inline int GetMetatable(lua_State* L) {
    if (!lua_getmetatable(L, 1)) lua_pushnil(L);
    return 1;
}

// The `^' operator calls the global __pow.
inline int Pow(lua_State* L) {
    lua_pushnumber(L, std::pow(lua_tonumber(L, 1), lua_tonumber(L, 2)));
    return 1;
}

inline int Next(lua_State* L) {
    lua_settop(L, 2);
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    return 1;
}

inline int Collect(lua_State* L) {
    lua_setgcthreshold(L, 0);
    return 0;
}

// Raises its argument as it is, without a position.
inline int Error(lua_State* L) {
    lua_settop(L, 1);
    return lua_error(L);
}

struct TFunction {
    const char* name;
    lua_CFunction f;
};

// Makes each function a global of the state.
inline void RegisterFunctions(lua_State* L, std::initializer_list<TFunction> functions) {
    for (const TFunction& f : functions) lua_register(L, f.name, f.f);
}

// Registers pcall, setmetatable, getmetatable, __pow, next, collect and error.
inline void RegisterBareFunctions(lua_State* L) {
    RegisterFunctions(L, {{"pcall", Pcall},
                          {"setmetatable", SetMetatable},
                          {"getmetatable", GetMetatable},
                          {"__pow", Pow},
                          {"next", Next},
                          {"collect", Collect},
                          {"error", Error}});
}

}  // namespace luatest
