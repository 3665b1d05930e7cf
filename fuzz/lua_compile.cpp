// Any bytes given to the compiler as source must give a function or a syntax error, never a
// crash; a function that compiles must also survive being dumped and loaded back.
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int collect(lua_State*, const void* p, size_t size, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* L = lua_open();
  if (!L) return 0;
  // Source only: bytes that start like a binary chunk belong to the undump target.
  if (size > 0 && data[0] == '\033') {
    lua_close(L);
    return 0;
  }
  if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "=fuzz") == 0) {
    std::string chunk;
    lua_dump(L, collect, &chunk);
    lua_settop(L, 0);
    // Our own dump of a function we compiled must always load again.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz dump") != 0) std::abort();
  }
  lua_close(L);
  return 0;
}
