#include "script/lua/memory.h"

#include <cstdlib>

#include "script/lua/call.h"

namespace luai {

void* mrealloc(lua_State* L, void* block, size_t oldsize, size_t size) {
    global_State* g = G(L);
    if (size == 0) {
        std::free(block);
        if (g) g->nblocks -= oldsize;
        return nullptr;
    }
    // Requests beyond what a 32-bit count can describe are refused outright: no chunk,
    // string or table of the language can need them.
    void* result = size >= (size_t(1) << 40) ? nullptr : std::realloc(block, size);
    if (result == nullptr) throwerror(L, LUA_ERRMEM);
    if (g) g->nblocks += size - oldsize;
    return result;
}

}  // namespace luai
