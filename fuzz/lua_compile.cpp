// Any bytes given to the compiler as source must give a function or a syntax error, never a
// crash; a function that compiles must also survive being dumped and loaded back. Each input
// is also compiled as UTF-16 source: behind a byte-order mark its bytes pair up into units.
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

void compile(const std::string& source) {
    lua_State* L = lua_open();
    if (!L) return;
    if (luaL_loadbuffer(L, source.data(), source.size(), "=fuzz") == 0) {
        std::string chunk;
        lua_dump(L, collect, &chunk);
        lua_settop(L, 0);
        // Our own dump of a function we compiled must always load again.
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz dump") != 0) std::abort();
    }
    lua_close(L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Source only: bytes that start like a binary chunk belong to the undump target.
    if (size > 0 && data[0] == '\033') return 0;
    std::string source(reinterpret_cast<const char*>(data), size);
    compile(source);
    compile("\xFF\xFE" + source);
    return 0;
}
