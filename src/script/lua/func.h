// Prototypes, closures and upvalues.
#ifndef TESSAVALE_SCRIPT_LUA_FUNC_H
#define TESSAVALE_SCRIPT_LUA_FUNC_H

#include "script/lua/state.h"

namespace luai {

// Only the upvalues in use are allocated: most library functions have none.
inline size_t sizeCclosure(int n) { return offsetof(CClosure, upvalue) + sizeof(TValue) * static_cast<size_t>(n); }
inline size_t sizeLclosure(int n) { return sizeof(LClosure) + sizeof(UpVal*) * (n > 0 ? n - 1 : 0); }

Proto* newproto(lua_State* L);
void freeproto(lua_State* L, Proto* f);
Closure* newCclosure(lua_State* L, int nelems, Table* env);
Closure* newLclosure(lua_State* L, int nelems, Table* env);
void freeclosure(lua_State* L, Closure* c);
// The open upvalue for a stack slot, created when no closure shares it yet.
UpVal* findupval(lua_State* L, TValue* level);
// Closes every open upvalue at or above `level`: they keep their values from now on.
void closeupvals(lua_State* L, TValue* level);
// The name of local number `n` (1-based) active at instruction pc, or null.
const char* getlocalname(const Proto* f, int n, int pc);

}  // namespace luai

#endif
