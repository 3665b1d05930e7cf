// tessavale-luac -o OUT FILE: compiles a script to a binary chunk. OUT is replaced whole, so a
// failed run never leaves half a file.
#include "os/system/AtomicWrite.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kProgram = "tessavale-luac";

int collectChunk(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: %s -o OUT FILE\n", kProgram);
        return 1;
    }
    const char* output = argv[2];
    const char* input = argv[3];
    luaL_usediskpaths(1);  // names on the command line and in its scripts are disk paths
    lua_State* L = lua_open();
    if (!L) {
        std::fprintf(stderr, "%s: cannot create a state\n", kProgram);
        return 1;
    }
    if (luaL_loadfile(L, input) != 0) {
        const char* msg = lua_tostring(L, -1);
        std::fprintf(stderr, "%s: %s\n", kProgram, msg ? msg : "cannot load the file");
        lua_close(L);
        return 1;
    }
    std::string chunk;
    lua_dump(L, collectChunk, &chunk);
    lua_close(L);
    std::string why = "nothing to write";
    if (chunk.empty() || !os::AtomicWrite(output, chunk.data(), chunk.size(), &why)) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, output, why.c_str());
        return 1;
    }
    return 0;
}
