// What the libraries of this interpreter may use of the interface's internals: the value an
// index names, for code that works on tables directly instead of through the stack.
#ifndef TESSAVALE_SCRIPT_LUA_API_H
#define TESSAVALE_SCRIPT_LUA_API_H

#include "script/lua/state.h"

namespace luai {

// The value at an acceptable index, or the shared nil.
const TValue* indexvalue(lua_State* L, int idx);

}  // namespace luai

#endif
