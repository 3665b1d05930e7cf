/*
 * Buffers bytes from a reader callback: p marks the next unread byte and n counts those left, so
 * lookahead and read ask for a new block only when n is zero.
 */
#include "script/lua/zio.h"

#include <cstring>

namespace luai {

int ZIO::fill() {
    size_t size = 0;
    const char* buff = reader(L, data, &size);
    if (buff == nullptr || size == 0) {
        n = 0;
        return kEOZ;
    }
    n = size - 1;
    p = buff;
    return static_cast<unsigned char>(*p++);
}

int ZIO::lookahead() {
    if (n == 0) {
        int c = fill();
        if (c == kEOZ) return kEOZ;
        // The refill has already consumed the first byte, so step back to leave it unread.
        n++;
        p--;
    }
    return static_cast<unsigned char>(*p);
}

bool ZIO::read(void* b, size_t count) {
    char* out = static_cast<char*>(b);
    while (count) {
        // Refills an empty buffer; if input ends early, bytes already copied stay in b.
        if (lookahead() == kEOZ) return false;
        size_t m = count <= n ? count : n;
        std::memcpy(out, p, m);
        n -= m;
        p += m;
        out += m;
        count -= m;
    }
    return true;
}

void initzio(lua_State* L, ZIO* z, lua_Chunkreader reader, void* data, const char* name) {
    z->L = L;
    z->reader = reader;
    z->data = data;
    z->name = name;
    z->n = 0;
    z->p = nullptr;
    z->wide = false;
}

}  // namespace luai
