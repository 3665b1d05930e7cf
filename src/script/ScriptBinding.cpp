/*
 * Moves strings and tables between the Lua stack and bound engine functions.
 */
#include "script/ScriptBinding.h"

#include "script/LuaTable.h"

TString GetStringArg(lua_State* state, int position) { return TString(lua_tostring(state, position)); }

void PushStringResult(lua_State* state, TString text) { lua_pushstring(state, text.CStr()); }

TLuaTable* GetTableArg(lua_State* state, int position) {
    lua_pushvalue(state, position);
    auto* table = new TLuaTable(state);
    // Callers must not delete the table: its owning script will.
    table->OwnByScript();
    return table;
}
