// The coroutine table: threads created from script functions, run with resume and yield.
#include "script/lua/lauxlib.h"
#include "script/lua/lauxlib_dialect.h"
#include "script/lua/lualib.h"

namespace {

lua_State* checkCoroutine(lua_State* L, int narg) {
    lua_State* co = lua_tothread(L, narg);
    luaL_argcheck(L, co, narg, "coroutine expected");
    return co;
}

// Moves narg arguments to co and resumes it. Returns the number of values it yielded or
// returned, now on L's stack, or -1 with the error message on L's stack.
int resumeWith(lua_State* L, lua_State* co, int narg) {
    if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
    lua_xmove(L, co, narg);
    int status = lua_resume(co, narg);
    if (status != 0) {
        lua_xmove(co, L, 1);
        return -1;
    }
    int nres = lua_gettop(co);
    if (!lua_checkstack(L, nres)) luaL_error(L, "too many results to resume");
    lua_xmove(co, L, nres);
    return nres;
}

int coCreate(lua_State* L) {
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    return 1;
}

int coResume(lua_State* L) {
    lua_State* co = checkCoroutine(L, 1);
    int r = resumeWith(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;
}

int wrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    int r = resumeWith(L, co, lua_gettop(L));
    if (r < 0) {
        // The error carries on in the caller, marked with the caller's position.
        if (lua_isstring(L, -1)) luaL_prefixwhere(L, 1);
        lua_error(L);
    }
    return r;
}

int coWrap(lua_State* L) {
    coCreate(L);
    lua_pushcclosure(L, wrapped, 1);
    return 1;
}

int coYield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

// A coroutine is dead once it has neither a running function nor values waiting: it returned
// or failed. One that resumed another counts as suspended.
int coStatus(lua_State* L) {
    lua_State* co = checkCoroutine(L, 1);
    if (co == L) {
        lua_pushlstring(L, "running", 7);
        return 1;
    }
    lua_Debug ar;
    if (lua_getstack(co, 0, &ar) == 0 && lua_gettop(co) == 0)
        lua_pushlstring(L, "dead", 4);
    else
        lua_pushlstring(L, "suspended", 9);
    return 1;
}

const luaL_reg kCoroutineFunctions[] = {
    {"create", coCreate}, {"wrap", coWrap},     {"resume", coResume},
    {"yield", coYield},   {"status", coStatus}, {nullptr, nullptr},
};

}  // namespace

int luaopen_coroutine(lua_State* L) {
    luaL_openlib(L, LUA_COLIBNAME, kCoroutineFunctions, 0);
    return 1;
}
