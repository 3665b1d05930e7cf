/*
 * Reads script tables by numeric key: each getter takes a stack guard, has PushField put the entry
 * on the stack and converts it, or answers its default when the entry is nil.
 */
#include "script/LuaTable.h"

#include "script/Script.h"

namespace {

// Pushes t[key] of the table at idx (nil when idx holds no table).
void PushEntry(lua_State* state, int idx, double key) {
    if (!lua_istable(state, idx)) {
        lua_pushnil(state);
        return;
    }
    lua_pushnumber(state, key);
    // The pushed key shifts relative indexes: a table at -1 is now at -2.
    lua_gettable(state, idx < 0 ? idx - 1 : idx);
}

}  // namespace

bool TLuaTable::PushField(double key) const {
    Push();
    PushEntry(mState, -1, key);
    // Takes the table out from under the value, so the nil case can pop a single slot.
    lua_remove(mState, -2);
    if (!lua_isnil(mState, -1)) return true;
    lua_pop(mState, 1);
    return false;
}

void TLuaTable::OwnByScript() { TScript::GiveToOwner(mState, this); }

TString TLuaTable::GetString(double key, const TString& fallback) const {
    TLuaStackGuard guard(mState);
    if (!PushField(key)) return fallback;
    return TString(lua_tostring(mState, -1));
}

double TLuaTable::GetNumber(double key, double fallback) const {
    TLuaStackGuard guard(mState);
    if (!PushField(key)) return fallback;
    // Only nil gives the fallback; text that is no number reads as 0.
    return lua_tonumber(mState, -1);
}

TLuaTable* TLuaTable::GetTable(double key) const {
    TLuaStackGuard guard(mState);
    if (!PushField(key)) return nullptr;
    if (!lua_istable(mState, -1)) return nullptr;
    return new TLuaTable(mState);
}

TVec4 TLuaTable::GetColor(double key, const TVec4& fallback) const {
    TLuaStackGuard guard(mState);
    if (!PushField(key) || !lua_istable(mState, -1)) return fallback;
    // With fallback (0, 0, 0, 1), the table {1, 0.5} gives (1, 0.5, 0, 1).
    float parts[4] = {fallback.x, fallback.y, fallback.z, fallback.w};
    for (int i = 0; i < 4; ++i) {
        lua_rawgeti(mState, -1, i + 1);
        if (!lua_isnil(mState, -1)) parts[i] = static_cast<float>(lua_tonumber(mState, -1));
        lua_pop(mState, 1);
    }
    return TVec4(parts[0], parts[1], parts[2], parts[3]);
}
