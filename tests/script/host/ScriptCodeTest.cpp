// The compiled-chunk cache behind DoLuaFile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScriptTestSupport.h"
#include "core/FileMap.h"
#include "core/TAssetManager.h"
#include "script/ScriptCode.h"
#include "script/lua/lauxlib.h"

namespace {

class ScriptCodeTest : public ScriptTest {
protected:
    ScriptCodeTest() {
        SetAssetManager(&assets);
        Register("code/counter.lua", kCounter);
        Register("code/broken.lua", kBroken);
    }
    ~ScriptCodeTest() override {
        SetAssetManager(nullptr);
        RegisterMemoryFile(TString("code/counter.lua"), nullptr, 0);
        RegisterMemoryFile(TString("code/broken.lua"), nullptr, 0);
    }
    static void Register(const char* name, const char* text) {
        RegisterMemoryFile(TString(name), text, std::strlen(text));
    }

    static constexpr const char* kCounter = "count = (count or 0) + 1\nlocal s = 'a\\0b'\nzeroLength = string.len(s)\n";
    static constexpr const char* kBroken = "if then";
    TAssetManager assets;
};

TEST_F(ScriptCodeTest, CompiledOnceAndSharedWhileHeld) {
    TString error;
    auto first = TScriptCode::Get("code/counter.lua", "", &error);
    ASSERT_TRUE(first);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(first->IsKindOf(TScriptCode::ClassId()));
    EXPECT_TRUE(first->IsKindOf(TAsset::ClassId()));
    EXPECT_EQ(std::memcmp(first->GetCode().CStr(), LUA_SIGNATURE, 4), 0);
    auto second = TScriptCode::Get("code/counter.lua", gScriptPath, nullptr);
    EXPECT_EQ(first, second);

    // The chunk keeps its zero bytes: it loads and runs in any state.
    TScript script;
    lua_State* L = script.GetState();
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(luaL_loadbuffer(L, first->GetCode().CStr(), first->GetLength(), "counter"), 0);
        ASSERT_EQ(script.RunFunction(0, 0), 0);
    }
    EXPECT_EQ(GlobalNumber(L, "count"), 2);
    EXPECT_EQ(GlobalNumber(L, "zeroLength"), 3);

    // Released by every holder, the next request compiles again.
    first.reset();
    second.reset();
    auto third = TScriptCode::Get("code/counter.lua", "", nullptr);
    ASSERT_TRUE(third);
    EXPECT_EQ(third.use_count(), 1);
}

TEST_F(ScriptCodeTest, FailuresGiveNoCodeAndAMessage) {
    struct Case {
        const char* name;
        const char* message;  // a part of the error text; null: none is set
    };
    const Case cases[] = {
        {"", nullptr},
        {"code/none.lua", "cannot read code/none.lua: "},
        {"code/broken.lua", "code/broken.lua:1: "},
    };
    for (const Case& c : cases) {
        TString error;
        EXPECT_FALSE(TScriptCode::Get(c.name, "", &error)) << c.name;
        if (c.message)
            EXPECT_NE(std::string(error.CStr()).find(c.message), std::string::npos) << error.CStr();
        else
            EXPECT_TRUE(error.IsEmpty()) << c.name;
        EXPECT_FALSE(TScriptCode::Get(c.name, "", nullptr)) << c.name;
    }
}

TEST_F(ScriptCodeTest, WorksWithoutAnAssetManager) {
    SetAssetManager(nullptr);
    auto a = TScriptCode::Get("code/counter.lua", "", nullptr);
    auto b = TScriptCode::Get("code/counter.lua", "", nullptr);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetLength(), b->GetLength());
}

TEST_F(ScriptCodeTest, DoLuaFileRunsTheCachedChunk) {
    TScript script;
    EXPECT_TRUE(script.DoLuaFile("code/counter.lua"));
    EXPECT_TRUE(script.DoLuaFile("Code/Counter.lua"));
    EXPECT_EQ(GlobalNumber(script.GetState(), "count"), 2);
    EXPECT_FALSE(script.DoLuaFile("code/broken.lua"));
    EXPECT_TRUE(log.Has(": Lua error: code/broken.lua:1: "));
}

// A chunk run as a string through DoLuaString (as the particle systems do with the cached
// bytes) needs its real length, not the length of its text up to the first zero byte.
TEST_F(ScriptCodeTest, BinaryChunksRunThroughDoLuaString) {
    TScript script;
    auto code = TScriptCode::Get("code/counter.lua", "", nullptr);
    ASSERT_TRUE(code);
    script.DoLuaString(code->GetCode(), code->GetLength());
    EXPECT_EQ(GlobalNumber(script.GetState(), "count"), 1);
    script.DoLuaString(code->GetCode());  // cut at its first zero byte: refused, logged
    EXPECT_TRUE(log.Has("when parsing"));
    EXPECT_EQ(GlobalNumber(script.GetState(), "count"), 1);
}

}  // namespace
