// Buffered input over a chunk reader, shared by the lexer and the binary chunk loader.
#ifndef TESSAVALE_SCRIPT_LUA_ZIO_H
#define TESSAVALE_SCRIPT_LUA_ZIO_H

#include "script/lua/lua.h"

#include <cstddef>

namespace luai {

constexpr int kEOZ = -1;

struct ZIO {
  size_t n;            // bytes still unread in the current piece
  const char* p;       // position in the current piece
  lua_Chunkreader reader;
  void* data;
  lua_State* L;
  const char* name;

  int fill();
  int getc() { return n-- > 0 ? static_cast<unsigned char>(*p++) : fill(); }
  // Peeks at the next byte without consuming it (kEOZ at the end).
  int lookahead();
  // Reads n bytes; false when the input ends first.
  bool read(void* b, size_t count);
};

void initzio(lua_State* L, ZIO* z, lua_Chunkreader reader, void* data, const char* name);

}  // namespace luai

#endif
