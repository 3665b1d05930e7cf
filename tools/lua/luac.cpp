// tessavale-luac [-n NAME] -o OUT FILE: compiles a script to a binary chunk. OUT is replaced
// whole, so a failed run never leaves half a file. With -n the chunk is compiled under NAME
// instead of the file's path: a script the engine runs from memory under a name of its own
// keeps that name (in its error messages) when it is carried precompiled.
#include "os/system/AtomicWrite.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kProgram = "tessavale-luac";

int collectChunk(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// Loads the script under the chunk name `name`, or under its path when there is none.
int loadScript(lua_State* L, const char* input, const char* name) {
    if (!name) return luaL_loadfile(L, input);
    std::FILE* file = std::fopen(input, "rb");
    std::string text;
    char piece[4096];
    size_t n = 0;
    while (file && (n = std::fread(piece, 1, sizeof piece, file)) > 0) text.append(piece, n);
    const bool failed = !file || std::ferror(file);
    const char* why = std::strerror(errno);
    if (file) std::fclose(file);
    if (failed) {
        lua_pushfstring(L, "cannot read %s: %s", input, why);
        return 1;
    }
    return luaL_loadbuffer(L, text.data(), text.size(), name);
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = nullptr;
    if (argc == 6 && std::strcmp(argv[1], "-n") == 0) {
        name = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc != 4 || std::strcmp(argv[1], "-o") != 0) {
        std::fprintf(stderr, "usage: %s [-n NAME] -o OUT FILE\n", kProgram);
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
    if (loadScript(L, input, name) != 0) {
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
