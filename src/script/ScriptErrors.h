#pragma once
// Pieces of the host's error handling shared by the script, its wrappers and its globals.

#include "core/TString.h"
#include "script/lua/lua.h"

// Pushes the global _ALERT, the error handler of every call the host makes.
void PushAlertHandler(lua_State* state);

// The value at idx as text for a log line: strings and numbers as they are, any other value
// by its type name in parentheses, so a log line never holds a null string.
TString ErrorText(lua_State* state, int idx);
