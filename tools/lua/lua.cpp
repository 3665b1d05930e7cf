// tessavale-lua: runs a script file (or a line of code given with -e) in a state with the
// base, string, table and math libraries. The script's arguments are in the global table
// `arg': arg[0] is the script, arg[1] on its arguments, arg[-1] this program, arg.n their count.
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"
#include "script/lua/lualib.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kProgram = "tessavale-lua";

void openLibraries(lua_State* L) {
    luaopen_base(L);
    luaopen_table(L);
    luaopen_string(L);
    luaopen_math(L);
    lua_settop(L, 0);
}

void setArguments(lua_State* L, int argc, char** argv, int scriptIndex) {
    lua_newtable(L);
    for (int i = 0; i < argc; i++) {
        lua_pushnumber(L, i - scriptIndex);
        lua_pushstring(L, argv[i]);
        lua_rawset(L, -3);
    }
    lua_pushlstring(L, "n", 1);
    lua_pushnumber(L, argc - scriptIndex - 1);
    lua_rawset(L, -3);
    lua_pushlstring(L, "arg", 3);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

int usage() {
    std::fprintf(stderr, "usage: %s FILE [args]\n       %s -e CODE\n", kProgram, kProgram);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    bool inlineCode = std::strcmp(argv[1], "-e") == 0;
    if (inlineCode && argc != 3) return usage();

    luaL_usediskpaths(1);  // names on the command line and in its scripts are disk paths
    lua_State* L = lua_open();
    if (!L) {
        std::fprintf(stderr, "%s: cannot create a state\n", kProgram);
        return 1;
    }
    openLibraries(L);
    int status;
    if (inlineCode) {
        status = luaL_loadbuffer(L, argv[2], std::strlen(argv[2]), "=(command line)");
    } else {
        setArguments(L, argc, argv, 1);
        status = luaL_loadfile(L, argv[1]);
    }
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", kProgram, msg ? msg : "(error object is not a string)");
    }
    lua_close(L);
    std::fflush(stdout);
    return status == 0 ? 0 : 1;
}
