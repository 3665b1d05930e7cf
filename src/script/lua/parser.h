// Compiles source text into a function prototype.
#ifndef TESSAVALE_SCRIPT_LUA_PARSER_H
#define TESSAVALE_SCRIPT_LUA_PARSER_H

#include "script/lua/state.h"
#include "script/lua/zio.h"

namespace luai {

// Raises a syntax error (status LUA_ERRSYNTAX) with the message on the stack.
Proto* parse(lua_State* L, ZIO* z, const char* chunkname);

}  // namespace luai

#endif
