// Loading a script file: every load goes through the compiled-chunk cache (undump of the
// cached bytes), against compiling the source each time, on a typical 500-line script.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/FileMap.h"
#include "core/TAssetManager.h"
#include "script/ScriptCode.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"

namespace {

// Window descriptions, helper functions and a message loop, as the game's screens hold.
std::string TypicalScript() {
    static const char kPart[] =
        "-- screen part %d\n"
        "local panel%d = {\n"
        "  name = 'panel%d', x = %d * 4, y = kCenter, w = 200, h = 40,\n"
        "  label = \"Button number %d\", colour = {0.5, 0.25, 1, 1},\n"
        "}\n"
        "function OnPress%d(message, value)\n"
        "  local total = 0\n"
        "  for k = 1, value do total = total + k * %d end\n"
        "  if message.type == 3 and total > 10 then\n"
        "    SetLabel('panel%d', string.format('%%d points', total))\n"
        "  elseif message.name == 'reset' then total = 0 end\n"
        "  return total, panel%d\n"
        "end\n";
    std::string s;
    char part[1024];
    for (int i = 0; std::count(s.begin(), s.end(), '\n') < 500; ++i) {
        std::snprintf(part, sizeof part, kPart, i, i, i, i, i, i, i, i, i);
        s.append(part);
    }
    return s;
}

struct Fixture {
    Fixture() : source(TypicalScript()) {
        RegisterMemoryFile(TString("bench/typical.lua"), source.data(), source.size());
        SetAssetManager(&assets);
    }
    ~Fixture() {
        SetAssetManager(nullptr);
        RegisterMemoryFile(TString("bench/typical.lua"), nullptr, 0);
    }
    std::string source;
    TAssetManager assets;
};

void CompileSource(benchmark::State& state) {
    Fixture f;
    lua_State* L = lua_open();
    for (auto _ : state) {
        if (luaL_loadbuffer(L, f.source.data(), f.source.size(), "@bench/typical.lua") != 0)
            state.SkipWithError("compile");
        lua_settop(L, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.source.size()));
}
BENCHMARK(CompileSource);

// The path of every DoLuaFile once the file is cached.
void LoadCachedChunk(benchmark::State& state) {
    Fixture f;
    lua_State* L = lua_open();
    auto held = TScriptCode::Get("bench/typical.lua", "", nullptr);
    for (auto _ : state) {
        auto code = TScriptCode::Get("bench/typical.lua", "", nullptr);
        if (!code || luaL_loadbuffer(L, code->GetCode().CStr(), code->GetLength(), "bench/typical.lua") != 0)
            state.SkipWithError("load");
        lua_settop(L, 0);
    }
    lua_close(L);
    state.counters["chunk_bytes"] = held ? held->GetLength() : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.source.size()));
}
BENCHMARK(LoadCachedChunk);

// The first load of a file: compile in a fresh state, dump, then undump.
void FirstLoadThroughTheCache(benchmark::State& state) {
    Fixture f;
    lua_State* L = lua_open();
    for (auto _ : state) {
        f.assets.RemoveAsset("bench/typical.lua");
        auto code = TScriptCode::Get("bench/typical.lua", "", nullptr);
        if (!code || luaL_loadbuffer(L, code->GetCode().CStr(), code->GetLength(), "bench/typical.lua") != 0)
            state.SkipWithError("load");
        lua_settop(L, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.source.size()));
}
BENCHMARK(FirstLoadThroughTheCache);

}  // namespace
