#include "ui/TWindowStyle.h"

#include "core/Log.h"
#include "script/LuaTable.h"
#include "script/Script.h"
#include "script/ScriptBinding.h"
#include "script/lua/lauxlib.h"

namespace {

// Style chains are built by scripts and may loop back on themselves; the lookup gives up
// after this many tables.
constexpr int kMaxStyleDepth = 64;

// t[key] of the table on the top (raw: a description is plain data, and no lookup may run
// script code), replacing the table.
void ReplaceByField(lua_State* state, const char* key) {
    lua_pushstring(state, key);
    lua_rawget(state, -2);
    lua_remove(state, -2);
}

// The value of the key at this level of the chain, pushed above the level's value.
void PushLevelValue(lua_State* state, const char* key, bool first) {
    lua_pushstring(state, key);
    if (lua_istable(state, -2))
        lua_rawget(state, -2);
    else if (first)
        lua_rawget(state, LUA_GLOBALSINDEX);
    else
        lua_pushnil(state);  // never reached: deeper levels are tables
}

}  // namespace

bool TWindowStyle::Find(const char* key) const {
    if (!mTable) return false;
    lua_State* state = mTable->GetState();
    mTable->Push();
    for (int depth = 0; depth < kMaxStyleDepth; ++depth) {
        PushLevelValue(state, key, depth == 0);
        if (!lua_isnil(state, -1)) {
            lua_remove(state, -2);
            return true;
        }
        lua_pop(state, 1);
        if (depth == 0) {
            lua_pop(state, 1);
            lua_pushstring(state, "gCurrentDefaultStyle");
            lua_rawget(state, LUA_GLOBALSINDEX);
        } else {
            ReplaceByField(state, "parent");
        }
        if (!lua_istable(state, -1)) {
            lua_pop(state, 1);
            return false;
        }
    }
    lua_pop(state, 1);
    static bool logged = false;
    if (!logged) {
        logged = true;
        LogPrintf("TWindowStyle: the style chain is longer than %d tables (it loops?); '%s' counts as not found",
                  kMaxStyleDepth, key);
    }
    return false;
}

double TWindowStyle::GetNumber(const char* key, double fallback) const {
    if (!Find(key)) return fallback;
    lua_State* state = mTable->GetState();
    const double n = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return n;
}

int TWindowStyle::GetNumber(const char* key, int fallback) const {
    return luaL_numbertoint(GetNumber(key, static_cast<double>(fallback)));
}

TString TWindowStyle::GetString(const char* key, const TString& fallback) const {
    if (!Find(key)) return fallback;
    lua_State* state = mTable->GetState();
    TString text(lua_tostring(state, -1));
    lua_pop(state, 1);
    return text;
}

TVec4 TWindowStyle::GetColor(const char* key, const TVec4& fallback) const {
    return Find(key) ? PopColorOf(mTable->GetState()) : fallback;
}

bool TWindowStyle::GetBool(const char* key, bool fallback) const {
    return Find(key) ? PopBoolOf(mTable->GetState()) : fallback;
}

TLuaTable* TWindowStyle::GetTable(const char* key) const {
    if (!Find(key)) return nullptr;
    return new TLuaTable(mTable->GetState());
}

TLuaFunction* TWindowStyle::GetFunction(const char* key) const {
    if (!Find(key)) return nullptr;
    return new TLuaFunction(mTable->GetState());
}
