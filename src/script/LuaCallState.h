#pragma once
// What the public interface of the interpreter does not tell: whether a state is a coroutine
// suspended in a yield. Kept in one place because it reads the interpreter's call records.

#include "script/lua/lua.h"

bool IsSuspendedInYield(lua_State* state);
// True when a C function running in the state may yield: the state is a coroutine being
// resumed and no call in between (a pcall, a metamethod, a call from C) forbids it.
bool CanYield(lua_State* state);
