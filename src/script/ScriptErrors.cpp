#include "script/ScriptErrors.h"

void PushAlertHandler(lua_State* state) {
    lua_pushstring(state, "_ALERT");
    lua_rawget(state, LUA_GLOBALSINDEX);
}

TString ErrorText(lua_State* state, int idx) {
    if (lua_isstring(state, idx)) {
        // A copy: lua_tostring would turn a number into a string in place.
        lua_pushvalue(state, idx);
        TString text(lua_tostring(state, -1));
        lua_pop(state, 1);
        return text;
    }
    return TString::Format("(%s)", lua_typename(state, lua_type(state, idx)));
}
