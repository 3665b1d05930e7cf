/*
 * Compiles a script file without running it, pushing the function or error message.
 */
#include "script/ScriptFileLoader.h"

#include "script/lua/lauxlib.h"

int LoadScriptFile(lua_State* state, const TString& name) { return luaL_loadfile(state, name.CStr()); }
