// Buffered input over a chunk reader, shared by the lexer and the binary chunk loader.
#ifndef TESSAVALE_SCRIPT_LUA_ZIO_H
#define TESSAVALE_SCRIPT_LUA_ZIO_H

#include "script/lua/lua.h"

#include <cstddef>

namespace luai {

constexpr int kEOZ = -1;

struct ZIO {
    size_t n;       // bytes still unread in the current piece
    const char* p;  // position in the current piece
    lua_Chunkreader reader;
    void* data;
    lua_State* L;
    const char* name;
    bool wide;  // characters are 16-bit little-endian units (a source with a byte-order mark)

    int fill();
    int getc() { return n-- > 0 ? static_cast<unsigned char>(*p++) : fill(); }
    // Peeks at the next byte without consuming it (kEOZ at the end).
    int lookahead();
    // The next character of a source: one byte, or two bytes as one unit in a wide stream; an
    // odd last byte of a wide stream is the end.
    int getchar() {
        int c = getc();
        if (!wide || c == kEOZ) return c;
        int hi = getc();
        return hi == kEOZ ? kEOZ : c | (hi << 8);
    }
    // Reads n bytes; false when the input ends first.
    bool read(void* b, size_t count);
};

void initzio(lua_State* L, ZIO* z, lua_Chunkreader reader, void* data, const char* name);

}  // namespace luai

#endif
