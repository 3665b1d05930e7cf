// The C interface's dialect additions, as a host uses them.
#include <gtest/gtest.h>

#include <string>

#include "DialectHarness.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lauxlib_dialect.h"
#include "script/lua/lualib.h"

namespace {

std::u16string Units(lua_State* L, int idx) {
    const lua_WChar* w = lua_towstring(L, idx);
    return w ? std::u16string(w, lua_strlen(L, idx)) : u"(null)";
}

TEST(ApiTest, WideStringsThroughTheStack) {
    TDialectHarness h;
    lua_State* L = h.State();
    lua_pushwstring(L, u"abc");
    lua_pushlwstring(L, u"abcd", 3);
    EXPECT_EQ(lua_type(L, 1), LUA_TWSTRING);
    EXPECT_STREQ(lua_typename(L, LUA_TWSTRING), "wstring");
    EXPECT_TRUE(lua_rawequal(L, 1, 2));
    EXPECT_TRUE(lua_isstring(L, 1));
    EXPECT_EQ(lua_tostring(L, 1), nullptr);
    EXPECT_EQ(lua_strlen(L, 1), 3u);
    EXPECT_EQ(Units(L, 1), u"abc");

    lua_pushwstring(L, nullptr);
    EXPECT_TRUE(lua_isnil(L, -1));

    lua_pushnumber(L, 1.5);
    EXPECT_EQ(Units(L, -1), u"1.5");
    EXPECT_EQ(lua_type(L, -1), LUA_TWSTRING);  // converted in its slot
    lua_pushstring(L, "abc");
    EXPECT_EQ(lua_towstring(L, -1), nullptr);
    EXPECT_EQ(lua_towstring(L, 50), nullptr);

    lua_pushwstring(L, u"0x20");
    EXPECT_TRUE(lua_isnumber(L, -1));
    EXPECT_EQ(lua_tonumber(L, -1), 32);

    // Embedded zero units and units above 255 keep their place.
    const lua_WChar odd[] = {0, 0x263a, 0xffff};
    lua_pushlwstring(L, odd, 3);
    EXPECT_EQ(Units(L, -1), std::u16string(odd, 3));
}

int CheckWide(lua_State* L) {
    size_t len = 0;
    const lua_WChar* w = luaL_checklwstring(L, 1, &len);
    lua_pushnumber(L, static_cast<double>(len) * 1000 + w[0]);
    return 1;
}

TEST(ApiTest, CheckedWideArguments) {
    TDialectHarness h;
    lua_register(h.State(), "checkwide", CheckWide);
    EXPECT_EQ(h.Run("return checkwide(L\"ab\"), checkwide(7)"), "2097\t1055");
    EXPECT_EQ(h.Run("return checkwide('ab')"),
              "error: t:1: bad argument #1 to `checkwide' (wstring expected, got string)");
}

int PushMany(lua_State* L) {
    for (int i = 0; i < 100; i++) lua_pushnumber(L, i);
    return 100;
}

TEST(ApiTest, CFunctionsPushPastTheMinimumStack) {
    TDialectHarness h;
    lua_register(h.State(), "many", PushMany);
    EXPECT_EQ(h.Run("local t = {many()} return t[1], t[100], t[101]"), "0\t99\tnil");
}

TEST(ApiTest, TableLength) {
    const struct {
        const char* table;
        int length;
    } cases[] = {
        {"{1, 2, nil, 4}", 4},
        {"{n = 7}", 7},
        {"{[10] = true}", 10},
        {"{}", 0},
        {"{[2.5] = 1}", 2},
        {"{n = 2.9, 1, 2, 3}", 2},
        {"{n = 'x', 1}", 1},
        {"{[-3] = 1}", 0},
        {"{1, 2, [100] = 1, [200] = nil}", 100},
    };
    for (const auto& c : cases) {
        TDialectHarness h;
        lua_State* L = h.State();
        ASSERT_EQ(h.Load(std::string("return ") + c.table), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_EQ(lua_tablelength(L, -1), c.length) << c.table;
    }
    TDialectHarness h;
    lua_pushnumber(h.State(), 3);
    EXPECT_EQ(lua_tablelength(h.State(), -1), 0);
}

TEST(ApiTest, ReferenceUserdataGiveTheirPointer) {
    TDialectHarness h;
    lua_State* L = h.State();
    int object = 0;
    lua_pushwindowref(L, &object);
    EXPECT_EQ(lua_type(L, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_touserdata(L, -1), &object);
    EXPECT_EQ(lua_topointer(L, -1), &object);
    lua_pushtypemetatable(L, LUA_TUSERDATA);
    ASSERT_EQ(lua_getmetatable(L, -2), 1);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);

    void* block = lua_newuserdata(L, 5);
    EXPECT_EQ(lua_touserdata(L, -1), block);
    static_cast<char*>(block)[5] = 1;  // the size is rounded up to 6
    lua_settop(L, 0);
    lua_setgcthreshold(L, 0);  // both kinds are freed with their recorded sizes
}

TEST(ApiTest, TypeTables) {
    TDialectHarness h;
    lua_State* L = h.State();
    // A table set as the number type table gives numbers its fields.
    lua_newtable(L);
    lua_pushstring(L, "half");
    lua_pushnumber(L, 0.5);
    lua_rawset(L, -3);
    lua_settypemetatable(L, LUA_TNUMBER);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(h.Run("return (3).half, getmetatable(4).half"), "0.5\t0.5");

    // Anything but a table is popped and changes nothing.
    lua_pushnumber(L, 1);
    lua_settypemetatable(L, LUA_TNUMBER);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(h.Run("return (3).half"), "0.5");

    lua_pushtypemetatable(L, LUA_TNIL);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pushtypemetatable(L, 11);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pushtypemetatable(L, LUA_TWSTRING);
    EXPECT_TRUE(lua_istable(L, -1));
    lua_settop(L, 0);

    lua_pushnil(L);
    EXPECT_EQ(lua_getmetatable(L, 1), 0);
    lua_pushboolean(L, 1);
    EXPECT_EQ(lua_getmetatable(L, 2), 1);
    lua_pushtypemetatable(L, LUA_TBOOLEAN);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
}

TEST(ApiTest, RegistryIntegerIndices) {
    TDialectHarness h;
    lua_State* L = h.State();
    lua_pushstring(L, "first");
    lua_rawseti(L, LUA_REGISTRYINDEX, 1);
    lua_pushnumber(L, 2);
    lua_rawseti(L, LUA_REGISTRYINDEX, 2);
    EXPECT_STREQ(lua_tostring(L, -40001), "first");
    EXPECT_EQ(lua_tonumber(L, lua_registryintindex(2)), 2);
    EXPECT_EQ(lua_type(L, -40003), LUA_TNIL);
    lua_pushvalue(L, -40001);
    EXPECT_STREQ(lua_tostring(L, -1), "first");
    lua_pushvalue(L, -40009);
    EXPECT_TRUE(lua_isnil(L, -1));
    EXPECT_EQ(lua_tostring(L, -40009), nullptr);
    lua_pushstring(L, "other");
    lua_replace(L, -40001);  // read-only
    EXPECT_STREQ(lua_tostring(L, -40001), "first");
}

}  // namespace

namespace {

// Builds a buffer from a script's description: "w" starts a wide buffer, "n" a narrow one,
// then each further argument is added: a number n adds n units or bytes of a rolling pattern,
// a table {v} adds v through luaL_addvalue, any other value goes through luaL_addvalue.
int BuildBuffer(lua_State* L) {
    luaL_Buffer b;
    int top = lua_gettop(L);
    bool wide = std::string(lua_tostring(L, 1)) == "w";
    if (wide)
        luaL_wbuffinit(L, &b);
    else
        luaL_buffinit(L, &b);
    for (int i = 2; i <= top; i++) {
        if (lua_type(L, i) == LUA_TNUMBER) {
            int count = static_cast<int>(lua_tonumber(L, i));
            for (int k = 0; k < count; k++) {
                lua_WChar unit = static_cast<lua_WChar>(0x100 + k % 26 + 'a');
                char byte = static_cast<char>('a' + k % 26);
                if (wide)
                    luaL_addlwstring(&b, &unit, 1);
                else
                    luaL_addlstring(&b, &byte, 1);
            }
        } else {
            if (lua_type(L, i) == LUA_TTABLE)
                lua_rawgeti(L, i, 1);
            else
                lua_pushvalue(L, i);
            luaL_addvalue(&b);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

// A buffer once wide and then started again with luaL_buffinit is narrow.
int ReusedBuffer(lua_State* L) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    luaL_buffinit(L, &b);
    luaL_addlstring(&b, "ab", 2);
    luaL_pushresult(&b);
    return 1;
}

}  // namespace

TEST(ApiTest, WideBuffers) {
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"return build('w')", "L\"\""},
        {"return build('n')", ""},
        {"return build('w', 3)", "L\"\\u0161\\u0162\\u0163\""},
        {"local w = build('w', 600) return type(w), string.len(tostring(w)), codes(string.sub(tostring(w), 255, 258))",
         "wstring\t600\t117 118 119 120"},
        {"local w = build('w', 100000) return string.len(tostring(w)), rawequal(w, build('w', 100000))",
         "100000\ttrue"},
        {"return build('w', 1, L\"xy\", {2.5}, L\"\")", "L\"\\u0161xy2.5\""},
        {"local long = towstring(string.rep('z', 700)) return rawequal(build('w', long), long)", "true"},
        {"return build('n', 2, 'cd', {7})", "abcd7"},
        {"return build('w', 'a\\200'), build('n', L\"b\\x263a\"), build('n', towstring(string.rep('q', 600))) == string.rep('q', 600)",
         "L\"a\\u00c8\"\tb:\ttrue"},
        {"return reused()", "ab"},
    };
    TDialectHarness h;
    luaopen_base(h.State());
    luaopen_string(h.State());
    lua_register(h.State(), "build", BuildBuffer);
    lua_register(h.State(), "reused", ReusedBuffer);
    for (const auto& c : cases) EXPECT_EQ(h.Run(c.source), c.expected) << c.source;
}
