#pragma once
// Loads a script file through the engine's file layer, as luaL_loadfile does with a disk
// file: the chunk is named "@" followed by the file name, and a file that cannot be read
// gives "cannot read <name>: <reason>" with status LUA_ERRFILE.

#include "core/TString.h"
#include "script/lua/lua.h"

int LoadScriptFile(lua_State* state, const TString& name);
