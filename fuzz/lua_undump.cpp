// Binary chunks from outside must load as a function or be refused, never crash. The first
// byte picks how the rest is used: as a chunk of its own, or as damage done to a valid chunk
// (bytes overwritten at chosen places, or the chunk cut short). A chunk that loads is what
// the verifier promises to be safe: it is dumped again and then run, with the base library
// and no way to reach files, under a budget of instructions and memory so that a damaged
// loop or a runaway allocation ends the input instead of the run.
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"
#include "script/lua/lualib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char kSampleSource[] =
    "local t = {1, 2.5, 'three', x = {y = true}}\n"
    "local function f(a, b, ...) local s = 0 for i = 1, arg.n do s = s + arg[i] end\n"
    "  return a .. b, s, function() return t.x.y end end\n"
    "for k, v in pairs(t) do if type(v) == 'number' then t[k] = -v elseif v then break end end\n"
    "while false do end repeat local z = nil until true\n"
    "return f('a', 'b', 1, 2, 3), t[1] * 2, not nil, 1e300, -0.5\n";

int collect(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// A valid chunk of a function with constants of every kind, nested functions, upvalues and
// line information; made once.
const std::string& sampleChunk() {
    static const std::string chunk = [] {
        std::string out;
        lua_State* L = lua_open();
        if (!L) return out;
        if (luaL_loadbuffer(L, kSampleSource, sizeof kSampleSource - 1, "=sample") != 0) {
            lua_close(L);
            return out;
        }
        lua_dump(L, collect, &out);
        lua_close(L);
        return out;
    }();
    return chunk;
}

// The hook runs every few instructions, so memory can grow only a few steps between checks.
constexpr int kHookInterval = 4;
constexpr int kInstructionBudget = 100000;
constexpr int kMemoryBudgetKb = 64 * 1024;
int gInstructionsLeft = 0;

// Once the budget is spent every further instruction fails, so a chunk that catches the
// error (pcall in a loop) cannot keep going.
void budgetHook(lua_State* L, lua_Debug*) {
    gInstructionsLeft -= kHookInterval;
    if (gInstructionsLeft <= 0 || lua_getgccount(L) > kMemoryBudgetKb) {
        gInstructionsLeft = 0;
        lua_sethook(L, budgetHook, LUA_MASKCOUNT, 1);
        lua_pushstring(L, "budget spent");
        lua_error(L);
    }
}

void openSafeLibraries(lua_State* L) {
    luaopen_base(L);
    for (const char* name : {"print", "dofile", "loadfile", "require"}) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    lua_settop(L, 0);
}

void tryLoad(const std::string& chunk) {
    lua_State* L = lua_open();
    if (!L) return;
    openSafeLibraries(L);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz") == 0) {
        std::string again;
        lua_dump(L, collect, &again);
        gInstructionsLeft = kInstructionBudget;
        lua_sethook(L, budgetHook, LUA_MASKCOUNT, kHookInterval);
        lua_pcall(L, 0, 0, 0);
    }
    lua_close(L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string& sample = sampleChunk();
    uint8_t mode = data[0] % 3;
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    std::string chunk;
    if (mode == 0 || sample.empty()) {
        // The bytes themselves, with the signature put in front when missing so that the loader
        // takes them as a binary chunk.
        chunk.assign(reinterpret_cast<const char*>(rest), restSize);
        if (chunk.compare(0, 4, LUA_SIGNATURE) != 0) chunk.insert(0, LUA_SIGNATURE);
    } else if (mode == 1) {
        // Triples of bytes: a position (two bytes, little-endian) and the new value there.
        chunk = sample;
        for (size_t i = 0; i + 2 < restSize; i += 3) {
            size_t pos = (rest[i] | (rest[i + 1] << 8)) % chunk.size();
            chunk[pos] = static_cast<char>(rest[i + 2]);
        }
    } else {
        // Cut short, then the bytes appended.
        size_t keep = restSize >= 2 ? (rest[0] | (rest[1] << 8)) % (sample.size() + 1) : sample.size() / 2;
        chunk = sample.substr(0, keep);
        if (restSize > 2) chunk.append(reinterpret_cast<const char*>(rest + 2), restSize - 2);
    }
    tryLoad(chunk);
    return 0;
}
