// Loads a binary chunk. Every count, length and index is checked against the chunk and the
// code is verified, so a damaged or hostile chunk is refused with an error instead of
// reaching the virtual machine.
#ifndef TESSAVALE_SCRIPT_LUA_UNDUMP_H
#define TESSAVALE_SCRIPT_LUA_UNDUMP_H

#include "script/lua/state.h"
#include "script/lua/zio.h"

namespace luai {

Proto* undump(lua_State* L, ZIO* z, const char* chunkname);

}  // namespace luai

#endif
