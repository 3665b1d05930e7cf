#include "script/lua/lauxlib_dialect.h"

#include "script/lua/lauxlib.h"

const lua_WChar* luaL_checklwstring(lua_State* L, int numArg, size_t* len) {
  const lua_WChar* s = lua_towstring(L, numArg);
  if (s == nullptr) luaL_typerror(L, numArg, "wstring");
  if (len) *len = lua_strlen(L, numArg);
  return s;
}
