/*
 * Builds the interpreter the core tests run in and supplies the helpers their scripts call. The
 * constructor files the harness in the registry, which is how print, a plain C function, finds the
 * object whose output it extends. Run loads a chunk, calls it protected and turns a failure into a
 * status and a copied message. Output gathers over several runs until it is cleared.
 */
#include "CoreHarness.h"

#include "support/LuaBareFunctions.h"
#include "support/LuaChunks.h"

#include <cstdio>

namespace {

TCoreHarness* HarnessOf(lua_State* L) {
    // The address of this function serves as a registry key that no other code would use by
    // chance; the constructor stores under the same key.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&HarnessOf));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* h = static_cast<TCoreHarness*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return h;
}

std::string ValueText(lua_State* L, int i) {
    switch (lua_type(L, i)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            lua_pushvalue(L, i);  // keep a number in its slot a number
            // Taking the length from Lua keeps zero bytes inside the string.
            std::string s(lua_tostring(L, -1), lua_strlen(L, -1));
            lua_pop(L, 1);
            return s;
        }
        default: return lua_typename(L, lua_type(L, i));
    }
}

int Print(lua_State* L) {
    std::string line;
    for (int i = 1; i <= lua_gettop(L); i++) {
        if (i > 1) line += "\t";
        line += ValueText(L, i);
    }
    HarnessOf(L)->Append(line + "\n");
    return 0;
}

int Yield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

int Create(lua_State* L) {
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    return 1;
}

int Resume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    int n = lua_gettop(L) - 1;
    // Everything above the thread in slot 1 moves over as the arguments.
    lua_xmove(L, co, n);
    int status = lua_resume(co, n);
    int results = status == 0 ? lua_gettop(co) : 1;  // on failure only the message
    lua_pushboolean(L, status == 0);
    lua_xmove(co, L, results);
    return results + 1;
}

int GcCount(lua_State* L) {
    lua_pushnumber(L, lua_getgccount(L));
    return 1;
}

int RawGet(lua_State* L) {
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

}  // namespace

TCoreHarness::TCoreHarness() : mState(lua_open()) {
    lua_State* L = mState;
    lua_pushlightuserdata(L, reinterpret_cast<void*>(&HarnessOf));
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);
    luatest::RegisterBareFunctions(L);
    luatest::RegisterFunctions(L, {{"print", Print},
                                   {"yield", Yield},
                                   {"create", Create},
                                   {"resume", Resume},
                                   {"gccount", GcCount},
                                   {"rawget", RawGet}});
}

TCoreHarness::~TCoreHarness() { lua_close(mState); }

int TCoreHarness::Load(lua_State* L, const std::string& chunk, const char* name) {
    return LoadChunkBytes(L, chunk, name);
}

std::string TCoreHarness::Dump(lua_State* L) { return DumpChunkBytes(L); }

int TCoreHarness::Run(const std::string& source, const char* name) {
    lua_State* L = mState;
    int top = lua_gettop(L);
    int status = Load(L, source, name);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    mError.clear();
    if (status != 0) {
        // Null when the error value is neither a string nor a number, such as a table. The text is
        // copied before the stack is cut back, which may free it.
        const char* msg = lua_tostring(L, -1);
        mError = msg ? msg : "(no message)";
    }
    // Drops the error value, so the caller's stack is as it was before.
    lua_settop(L, top);
    return status;
}
