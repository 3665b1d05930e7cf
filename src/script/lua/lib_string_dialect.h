// The string library's additions for the engine: the format conversions B, Q and b, the
// escape interpreter lualex, and the binary record packer pack/unpack.
#ifndef TESSAVALE_SCRIPT_LUA_LIB_STRING_DIALECT_H
#define TESSAVALE_SCRIPT_LUA_LIB_STRING_DIALECT_H

#include "script/lua/lauxlib.h"

// True for the added conversion letters B, Q and b.
bool IsDialectConversion(char conversion);
// Writes one added conversion of argument arg. *f points just past the letter; b reads one
// more letter from the format (up to end). A missing argument (arg > lastArg) is an error.
void AddDialectConversion(lua_State* L, luaL_Buffer* b, char conversion, int arg, int lastArg, const char** f,
                          const char* end);

int str_lualex(lua_State* L);
int str_pack(lua_State* L);
int str_unpack(lua_State* L);

#endif
