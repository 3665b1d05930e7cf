// Writes a function prototype as a binary chunk.
#ifndef TESSAVALE_SCRIPT_LUA_DUMP_H
#define TESSAVALE_SCRIPT_LUA_DUMP_H

#include "script/lua/state.h"

namespace luai {

// The chunk header shared by the writer and the loader.
constexpr int kChunkVersion = 0x50;
constexpr double kChunkTestNumber = 3.14159265358979323846E7;
enum ConstantTag { kConstNil = 0, kConstNumber = 3, kConstString = 4, kConstWString = 9 };

// Returns the writer's first non-zero status, 0 when everything was written.
int dump(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data);

}  // namespace luai

#endif
