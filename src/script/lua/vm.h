// The virtual machine: runs Lua functions and implements the operations that may consult
// metatables (indexing, arithmetic, comparison, concatenation).
#ifndef TESSAVALE_SCRIPT_LUA_VM_H
#define TESSAVALE_SCRIPT_LUA_VM_H

#include "script/lua/state.h"

namespace luai {

// Runs from the current call record until the Lua call that started this run returns.
void execute(lua_State* L);

// A number, the number converted from a numeric string (stored in n), or null.
const TValue* tonumber(const TValue* obj, TValue* n);
// Converts a number in place to its string; false for values that are neither.
bool tostring(lua_State* L, TValue* obj);
// Converts a number in place to its wide string; false for values that are neither.
bool towide(lua_State* L, TValue* obj);

void vgettable(lua_State* L, const TValue* t, const TValue* key, TValue* val);
void vsettable(lua_State* L, const TValue* t, const TValue* key, const TValue* val);
bool lessthan(lua_State* L, const TValue* l, const TValue* r);
bool equalobj(lua_State* L, const TValue* t1, const TValue* t2);
bool rawequalobj(const TValue* t1, const TValue* t2);
// Concatenates the `total` values ending at register `last` into the first of them.
void concat(lua_State* L, int total, int last);

}  // namespace luai

#endif
