#include "script/ScriptFileLoader.h"

#include <vector>

#include "core/File.h"
#include "core/FileData.h"
#include "script/lua/lauxlib.h"

namespace {

// Far beyond any script; a length past it is a damaged file or pack entry.
constexpr long kMaxScriptBytes = 64L << 20;

int ReadError(lua_State* state, const TString& name, const char* reason) {
    lua_pushfstring(state, "cannot read %s: %s", name.CStr(), reason);
    return LUA_ERRFILE;
}

}  // namespace

int LoadScriptFile(lua_State* state, const TString& name) {
    // Binary mode for every file: chunks and UTF-16 sources must keep their bytes.
    TFile file;
    if (!file.Open(name, kFileReadBinary)) return ReadError(state, name, "No such file or directory");
    long length = file.GetLength();
    if (length < 0 || length > kMaxScriptBytes) return ReadError(state, name, "File too large");
    std::vector<char> bytes(static_cast<size_t>(length));
    long got = 0;
    while (got < length) {
        int n = file.Read(bytes.data() + got, static_cast<int>(length - got));
        if (n <= 0) break;
        got += n;
    }
    if (got != length) return ReadError(state, name, "Input/output error");
    TString chunkName = TString("@") + name;
    return luaL_loadbuffer(state, bytes.data(), bytes.size(), chunkName.CStr());
}
