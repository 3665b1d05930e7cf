// Every allocation of the interpreter goes through here, so the collector knows the bytes
// in use and a failed allocation becomes the "not enough memory" error.
#ifndef TESSAVALE_SCRIPT_LUA_MEMORY_H
#define TESSAVALE_SCRIPT_LUA_MEMORY_H

#include "script/lua/state.h"

namespace luai {

// Resizes a block (size 0 frees it) and keeps the count of bytes in use. Raises a memory
// error when the system refuses.
void* mrealloc(lua_State* L, void* block, size_t oldsize, size_t size);

template <typename T>
T* newvector(lua_State* L, size_t n) {
  if (n > (~size_t(0)) / sizeof(T) / 2) mrealloc(L, nullptr, 0, ~size_t(0));
  return static_cast<T*>(mrealloc(L, nullptr, 0, n * sizeof(T)));
}

template <typename T>
void freearray(lua_State* L, T* block, size_t n) {
  mrealloc(L, block, n * sizeof(T), 0);
}

template <typename T>
T* reallocvector(lua_State* L, T* block, size_t oldn, size_t n) {
  if (n > (~size_t(0)) / sizeof(T) / 2) mrealloc(L, nullptr, 0, ~size_t(0));
  return static_cast<T*>(mrealloc(L, block, oldn * sizeof(T), n * sizeof(T)));
}

inline void freemem(lua_State* L, void* block, size_t size) { mrealloc(L, block, size, 0); }

}  // namespace luai

#endif
