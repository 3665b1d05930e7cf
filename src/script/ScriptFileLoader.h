#pragma once
// Loads a script file by its logical name through the engine's file layer: the chunk is named
// "@" followed by the file name, and a file that cannot be read gives
// "cannot read <name>: <reason>" with status LUA_ERRFILE.

#include "core/TString.h"
#include "script/lua/lua.h"

int LoadScriptFile(lua_State* state, const TString& name);
