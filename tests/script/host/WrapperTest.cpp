// Engine objects that hold script values: the values stay alive exactly as long as their
// holders, and wrappers owned by a script live until its next outermost run.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "script/LuaObjectWrapper.h"
#include "script/LuaTable.h"
#include "script/ScriptBinding.h"
#include "script/lua/lauxlib.h"

namespace {

// The script keeps `weak`, a table with weak values: an entry that vanishes after a full
// collection was held by nothing else.
bool WeakEntryAlive(lua_State* L, int key) {
    lua_setgcthreshold(L, 0);
    lua_pushstring(L, "weak");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_rawgeti(L, -1, key);
    bool alive = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return alive;
}

const char kWeak[] = "weak = setmetatable({}, {__mode = 'v'})";

using WrapperTest = ScriptTest;

TEST_F(WrapperTest, AnchorsKeepValuesAliveUntilTheyGo) {
    TScript script;
    lua_State* L = script.GetState();
    script.DoLuaString(kWeak);
    // `held` keeps the values until the wrappers hold them: a collection may come at any
    // allocation in between.
    script.DoLuaString(
        "held = {function() called = true end, {}, coroutine.create(function() end)}\n"
        "weak[1], weak[2], weak[3] = held[1], held[2], held[3]");
    lua_pushstring(L, "weak");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_rawgeti(L, -1, 1);
    auto* function = new TLuaFunction(L);
    lua_rawgeti(L, -1, 2);
    auto* table = new TLuaTable(L);
    lua_rawgeti(L, -1, 3);
    auto* plain = new TLuaObjectWrapper(L);
    lua_pop(L, 1);
    script.DoLuaString("held = nil");

    for (int key = 1; key <= 3; ++key) EXPECT_TRUE(WeakEntryAlive(L, key)) << key;
    EXPECT_EQ(function->Call(), 0);
    EXPECT_FALSE(GlobalIsNil(L, "called"));
    delete function;
    delete table;
    delete plain;
    for (int key = 1; key <= 3; ++key) EXPECT_FALSE(WeakEntryAlive(L, key)) << key;
    EXPECT_EQ(lua_gettop(L), 0);
}

// Reads a table argument, and runs the script again while it still uses the table.
class TTableUser {
public:
    explicit TTableUser(TScript* script) : mScript(script) {}
    void Use(TLuaTable* table) {
        mScript->DoLuaString("collectgarbage()");
        mSeen = table->GetNumber(1, -1);
    }
    double mSeen = 0;

private:
    TScript* mScript;
};

TEST_F(WrapperTest, TableArgumentsLiveUntilTheNextOutermostRun) {
    TScript script;
    lua_State* L = script.GetState();
    TTableUser user(&script);
    RegisterMethod(L, "Use", &user, &TTableUser::Use);
    script.DoLuaString(kWeak);
    script.DoLuaString("local t = {42}; weak[1] = t; Use(t)");
    EXPECT_EQ(user.mSeen, 42);
    EXPECT_TRUE(WeakEntryAlive(L, 1));
    script.DoLuaString("collectgarbage()");
    EXPECT_FALSE(WeakEntryAlive(L, 1));

    // A resume releases them as well, and so does the script's end.
    script.DoLuaString("local t = {7}; weak[2] = t; Use(t)");
    script.DoLuaString("return function() coroutine.yield() end");
    script.Resume(0);
    EXPECT_FALSE(WeakEntryAlive(L, 2));
    script.DoLuaString("Use({5})");
    EXPECT_EQ(user.mSeen, 5);

    // Nor does a run inside a chunk that the interpreter runs for somebody else.
    lua_dostring(L, "Use({6})");
    EXPECT_EQ(user.mSeen, 6);
}

// _SCRIPT is an ordinary global: a script may overwrite it, and coroutines of a state share
// it, so a value it names that is not a live script must not be used.
TEST_F(WrapperTest, OwnershipSurvivesAStaleScriptGlobal) {
    const char* spoilers[] = {"_SCRIPT = nil", "_SCRIPT = 5", "_SCRIPT = {}"};
    for (const char* spoiler : spoilers) {
        TScript script;
        TTableUser user(&script);
        RegisterMethod(script.GetState(), "Use", &user, &TTableUser::Use);
        script.DoLuaString(spoiler);
        script.DoLuaString("Use({3})");
        EXPECT_EQ(user.mSeen, 3) << spoiler;
    }
    TScript script;
    TTableUser user(&script);
    RegisterMethod(script.GetState(), "Use", &user, &TTableUser::Use);
    delete script.NewThread();  // leaves _SCRIPT naming the deleted thread's script
    script.DoLuaString("Use({4})");
    EXPECT_EQ(user.mSeen, 4);
    EXPECT_FALSE(log.Has("no script owns"));
}

TEST_F(WrapperTest, TableReadsFallBackToTheirDefaults) {
    TScript script;
    lua_State* L = script.GetState();
    const TVec4 d(0.1f, 0.2f, 0.3f, 0.4f);
    script.DoLuaString("value = {10, 2.5, 's', {1, 2, 3}, 'x', [7] = {0.5}, [2.5] = 'half'}");
    lua_pushstring(L, "value");
    lua_gettable(L, LUA_GLOBALSINDEX);
    TLuaTable table(L);
    lua_pushnumber(L, 9);
    TLuaTable notTable(L);

    EXPECT_EQ(std::string(table.GetString(3, "d").CStr()), "s");
    EXPECT_EQ(std::string(table.GetString(1, "d").CStr()), "10");
    EXPECT_EQ(std::string(table.GetString(2.5, "d").CStr()), "half");
    EXPECT_EQ(std::string(table.GetString(9, "d").CStr()), "d");
    EXPECT_EQ(table.GetNumber(2, -1), 2.5);
    EXPECT_EQ(table.GetNumber(3, -1), 0);  // present but not a number
    EXPECT_EQ(table.GetNumber(9, -1), -1);
    TLuaTable* inner = table.GetTable(4);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetNumber(3, 0), 3);
    delete inner;
    EXPECT_EQ(table.GetTable(1), nullptr);
    EXPECT_EQ(table.GetTable(9), nullptr);

    struct ColourCase {
        double key;
        TVec4 expected;
    };
    const ColourCase colours[] = {
        {4, TVec4(1, 2, 3, d.w)},
        {7, TVec4(0.5f, d.y, d.z, d.w)},
        {1, d},
        {9, d},
    };
    for (const ColourCase& c : colours) {
        TVec4 got = table.GetColor(c.key, d);
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.key;
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.key;
        EXPECT_FLOAT_EQ(got.z, c.expected.z) << c.key;
        EXPECT_FLOAT_EQ(got.w, c.expected.w) << c.key;
    }
    EXPECT_EQ(std::string(notTable.GetString(1, "d").CStr()), "d");
    EXPECT_EQ(notTable.GetNumber(1, 8), 8);
    EXPECT_EQ(notTable.GetTable(1), nullptr);
    EXPECT_FALSE(notTable.PushField(1));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WrapperTest, PopHelpersReadAndPopTheTop) {
    TScript script;
    lua_State* L = script.GetState();
    script.DoLuaString("function Values() return {0.25, 0.5}, 'text', 12.5 end");
    lua_pushstring(L, "Values");
    lua_gettable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(script.RunFunction(0, 3), 0);
    EXPECT_EQ(script.PopNumber(), 12.5);
    EXPECT_EQ(std::string(script.PopString().CStr()), "text");
    TVec4 colour = script.PopColor();
    EXPECT_EQ(colour.x, 0.25f);
    EXPECT_EQ(colour.y, 0.5f);
    EXPECT_EQ(colour.z, 0);
    EXPECT_EQ(colour.w, 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // On an empty stack they read nothing and pop nothing.
    EXPECT_EQ(script.PopNumber(), 0);
    EXPECT_TRUE(script.PopString().IsEmpty());
    EXPECT_FALSE(script.PopBool());
    EXPECT_EQ(lua_gettop(L), 0);

    script.SetGlobalString("greeting", "hello");
    EXPECT_EQ(GlobalString(L, "greeting"), "hello");
}

}  // namespace
