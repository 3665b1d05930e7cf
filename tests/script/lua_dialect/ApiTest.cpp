// The C interface's dialect additions, as a host uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DialectHarness.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lauxlib_dialect.h"
#include "script/lua/lualib.h"

namespace {

std::u16string Units(lua_State* L, int idx) {
    const lua_WChar* w = lua_towstring(L, idx);
    return w ? std::u16string(w, lua_strlen(L, idx)) : u"(null)";
}

// Runs check on a fresh state with the value of the expression on its top.
template <class F>
void WithValueOf(const char* expression, F check) {
    TDialectHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(h.Load(std::string("return ") + expression), 0) << expression;
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
    check(L);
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
    for (const auto& c : cases)
        WithValueOf(c.table, [&](lua_State* L) { EXPECT_EQ(lua_tablelength(L, -1), c.length) << c.table; });
    TDialectHarness h;
    lua_pushnumber(h.State(), 3);
    EXPECT_EQ(lua_tablelength(h.State(), -1), 0);
}

TEST(ApiTest, ATableReadsRawUnlessItsMetatableHasAnIndex) {
    const struct {
        const char* value;
        int raw;
    } cases[] = {
        {"{}", 1},
        {"setmetatable({}, {__newindex = function() end})", 1},
        {"setmetatable({}, {__index = function() end})", 0},
        {"setmetatable({}, {__index = {}})", 0},
        // An event taken away is gone also for a metatable that was asked before.
        {"(function() local mt = {__index = function() end}; local t = setmetatable({}, mt); local _ = t.x; "
         "mt.__index = nil; return t end)()",
         1},
        {"3", 0},
        {"'text'", 0},
        {"nil", 0},
    };
    for (const auto& c : cases)
        WithValueOf(c.value, [&](lua_State* L) { EXPECT_EQ(lua_readsraw(L, -1), c.raw) << c.value; });
    TDialectHarness h;
    EXPECT_EQ(lua_readsraw(h.State(), LUA_GLOBALSINDEX), 1);
    EXPECT_EQ(lua_readsraw(h.State(), 5), 0);  // no value there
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

// Each of the closure's first three upvalues read both ways, and whether the two agree.
int UpvalueBlocksAgree(lua_State* L) {
    bool agree = lua_touserdataupvalue(L, 0) == nullptr && lua_touserdataupvalue(L, 4) == nullptr;
    for (int i = 1; i <= 3; i++) agree = agree && lua_touserdataupvalue(L, i) == lua_touserdata(L, lua_upvalueindex(i));
    lua_pushboolean(L, agree);
    lua_pushboolean(L, lua_touserdataupvalue(L, 1) != nullptr);
    return 2;
}

TEST(ApiTest, AClosureReadsTheBlockOfAnUpvalueAsThroughItsIndex) {
    int object = 0;
    const struct {
        const char* name;
        void (*push)(lua_State* L, int* object);
        int upvalues;
        bool block;  // the first upvalue has one
    } cases[] = {
        {"full userdata", [](lua_State* L, int*) { lua_newuserdata(L, 8); }, 1, true},
        {"reference", [](lua_State* L, int* o) { lua_pushwindowref(L, o); }, 2, true},
        {"light userdata", [](lua_State* L, int* o) { lua_pushlightuserdata(L, o); }, 3, true},
        {"number", [](lua_State* L, int*) { lua_pushnumber(L, 1); }, 1, false},
        {"no upvalues", [](lua_State*, int*) {}, 0, false},
    };
    for (const auto& c : cases) {
        TDialectHarness h;
        lua_State* L = h.State();
        for (int i = 0; i < c.upvalues; i++) c.push(L, &object);
        lua_pushcclosure(L, UpvalueBlocksAgree, c.upvalues);
        ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0) << c.name;
        EXPECT_TRUE(lua_toboolean(L, 1)) << c.name;
        EXPECT_EQ(lua_toboolean(L, 2) != 0, c.block) << c.name;
        lua_settop(L, 0);
    }
    TDialectHarness h;
    EXPECT_EQ(lua_touserdataupvalue(h.State(), 1), nullptr);  // no C function is running
}

// Objects that owned references hold: each knows how often it was released.
struct TOwned {
    int releases = 0;
};
template <int N>
void ReleaseCounting(void* p) {
    static_cast<TOwned*>(p)->releases += N;
}
constexpr lua_Release ReleaseOwned = &ReleaseCounting<1>;
constexpr lua_Release ReleaseOther = &ReleaseCounting<100>;

int CountFinalizer(lua_State* L) {
    lua_pushstring(L, "finalized");
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + 1);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 0;
}

// A new userdata whose finalizer counts in the global "finalized".
int NewFinalizedUserdata(lua_State* L) {
    lua_newuserdata(L, 8);
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, [](lua_State* state) {
        lua_pushstring(state, "finalized");
        lua_pushstring(state, "finalized");
        lua_rawget(state, LUA_GLOBALSINDEX);
        lua_pushnumber(state, lua_tonumber(state, -1) + 1);
        lua_remove(state, -2);
        lua_rawset(state, LUA_GLOBALSINDEX);
        return 0;
    });
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    return 1;
}

class OwnedRefTest : public ::testing::Test {
protected:
    OwnedRefTest() : L(lua_open()) { luaopen_base(L); }
    ~OwnedRefTest() override {
        if (L) lua_close(L);
    }
    // Makes the object the global of that name, as a reference owned through release.
    void Own(const char* name, TOwned* object, lua_Release release = ReleaseOwned) {
        lua_pushstring(L, name);
        lua_pushownedref(L, object, release);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    std::string Run(const char* code) {
        if (luaL_loadbuffer(L, code, std::strlen(code), code) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_settop(L, 0);
            return "error: " + message;
        }
        std::string result = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_settop(L, 0);
        return result;
    }
    // Closing releases what is still referred to: the objects must still be there.
    void Close() {
        lua_close(L);
        L = nullptr;
    }
    lua_State* L;
};

TEST_F(OwnedRefTest, AReferenceGivesItsObjectAndIsToldByItsRelease) {
    TOwned object;
    lua_pushownedref(L, &object, ReleaseOwned);
    EXPECT_EQ(lua_type(L, 1), LUA_TUSERDATA);
    EXPECT_EQ(lua_touserdata(L, 1), &object);
    EXPECT_EQ(lua_toownedref(L, 1, ReleaseOwned), &object);
    EXPECT_EQ(lua_toownedref(L, 1, ReleaseOther), nullptr);
    EXPECT_EQ(lua_toownedref(L, 1, nullptr), nullptr);
    // Nothing else is taken for one.
    lua_pushwindowref(L, &object);
    lua_newuserdata(L, 16);
    lua_pushlightuserdata(L, &object);
    lua_pushnumber(L, 1);
    for (int i = 2; i <= 6; ++i) EXPECT_EQ(lua_toownedref(L, i, ReleaseOwned), nullptr) << i;
    // Without a kind it gets what every new userdata gets.
    lua_pushtypemetatable(L, LUA_TUSERDATA);
    ASSERT_EQ(lua_getmetatable(L, 1), 1);
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    EXPECT_EQ(object.releases, 0);
    Close();
    EXPECT_EQ(object.releases, 1);
}

TEST_F(OwnedRefTest, TheObjectIsReleasedOnceWhenTheReferenceIsGoneAndNoFinalizerRuns) {
    // A kind whose metatable has a finalizer: the references of the kind never call it.
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushnumber(L, 0);
    lua_pushcclosure(L, &CountFinalizer, 1);
    lua_settable(L, -3);
    ASSERT_EQ(lua_setrefkind(L, ReleaseOwned), 1);
    TOwned kept, dropped, weak;
    Own("kept", &kept);
    Own("dropped", &dropped);
    Own("weak", &weak);
    EXPECT_EQ(Run("holder = setmetatable({}, {__mode = 'v'}); holder[1] = weak; dropped = nil; collectgarbage(); "
                  "return tostring(holder[1] == weak)"),
              "true");
    EXPECT_EQ(kept.releases, 0);
    EXPECT_EQ(dropped.releases, 1);
    EXPECT_EQ(weak.releases, 0);
    // A weak table lets go of it like of any other userdata.
    EXPECT_EQ(Run("weak = nil; collectgarbage(); collectgarbage(); return tostring(holder[1])"), "nil");
    EXPECT_EQ(weak.releases, 1);
    EXPECT_EQ(Run("collectgarbage(); return tostring(finalized)"), "nil");
    EXPECT_EQ(dropped.releases, 1);
    // Closing the state releases what is still referred to, once.
    Close();
    EXPECT_EQ(kept.releases, 1);
    EXPECT_EQ(dropped.releases, 1);
    EXPECT_EQ(weak.releases, 1);
}

TEST_F(OwnedRefTest, AKindGivesItsMetatableToItsNewReferences) {
    // The kind's table is kept by the kind alone.
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_newtable(L);
    lua_pushstring(L, "field");
    lua_pushstring(L, "first");
    lua_settable(L, -3);
    lua_settable(L, -3);
    ASSERT_EQ(lua_setrefkind(L, ReleaseOwned), 1);
    lua_setgcthreshold(L, 0);
    TOwned a, b, c;
    Own("a", &a);
    Own("c", &c, ReleaseOther);
    EXPECT_EQ(Run("return a.field"), "first");
    EXPECT_EQ(Run("return tostring(rawequal(getmetatable(a), getmetatable(c)))"), "false");
    // Set again, the kind's table is replaced for the references made from then on.
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_newtable(L);
    lua_pushstring(L, "field");
    lua_pushstring(L, "second");
    lua_settable(L, -3);
    lua_settable(L, -3);
    ASSERT_EQ(lua_setrefkind(L, ReleaseOwned), 1);
    Own("b", &b);
    EXPECT_EQ(Run("return a.field .. ' ' .. b.field"), "first second");
    // A state has room for a few kinds; what is not a table makes none.
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua_setrefkind(L, ReleaseOther), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    for (lua_Release release : {ReleaseOther, &ReleaseCounting<2>, &ReleaseCounting<3>}) {
        lua_newtable(L);
        EXPECT_EQ(lua_setrefkind(L, release), 1);
    }
    lua_newtable(L);
    EXPECT_EQ(lua_setrefkind(L, &ReleaseCounting<4>), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    Close();
    EXPECT_EQ(a.releases + b.releases + c.releases, 102);
}

TEST_F(OwnedRefTest, ManyDroppedReferencesAreReleasedAsTheyGo) {
    // A script that is handed reference after reference and keeps none holds only a bounded
    // number of them at a time, and the state's memory stays bounded too.
    std::vector<TOwned> objects(100000);
    int largest = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        lua_pushownedref(L, &objects[i], ReleaseOwned);
        lua_pop(L, 1);
        if (i % 1000 == 999) largest = std::max(largest, lua_getgccount(L));
    }
    int released = 0;
    for (const TOwned& object : objects) {
        EXPECT_LE(object.releases, 1);
        released += object.releases;
    }
    EXPECT_GT(released, 90000);
    EXPECT_LT(largest, 4 * 1024);  // in kilobytes
    Close();
    for (const TOwned& object : objects) EXPECT_EQ(object.releases, 1);
}

TEST_F(OwnedRefTest, ReferencesMadeBeforeAndAfterTheirKindBothOwnTheirObjects) {
    // A reference of a kind is made smaller than one without: both forms live side by side
    // when the kind comes after the first references, and tell their objects alike.
    std::vector<TOwned> objects(20000);
    lua_newtable(L);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (i == objects.size() / 2) {
            lua_newtable(L);
            ASSERT_EQ(lua_setrefkind(L, ReleaseOwned), 1);
        }
        lua_pushownedref(L, &objects[i], ReleaseOwned);
        EXPECT_EQ(lua_touserdata(L, -1), &objects[i]) << i;
        EXPECT_EQ(lua_toownedref(L, -1, ReleaseOwned), &objects[i]) << i;
        EXPECT_EQ(lua_toownedref(L, -1, ReleaseOther), nullptr) << i;
        // Every hundredth is kept; the others are dropped as the collector goes.
        if (i % 100 == 0) {
            lua_rawseti(L, 1, static_cast<int>(i / 100) + 1);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_setgcthreshold(L, 0);
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i].releases, i % 100 == 0 ? 0 : 1) << i;
    for (size_t i = 0; i < objects.size(); i += 100) {
        lua_rawgeti(L, 1, static_cast<int>(i / 100) + 1);
        EXPECT_EQ(lua_toownedref(L, -1, ReleaseOwned), &objects[i]) << i;
        lua_pop(L, 1);
    }
    Close();
    for (const TOwned& object : objects) EXPECT_EQ(object.releases, 1);
}

TEST_F(OwnedRefTest, ReferencesAndUserdataWithFinalizersGoTheirOwnWaysInOneCollection) {
    // Userdata with a finalizer and owned references die together, made in turns (the blocks
    // freed by one collection are made into the next references): each finalizer runs once,
    // each object is released once, and what is kept survives.
    lua_pushstring(L, "track");
    lua_pushcfunction(L, &NewFinalizedUserdata);
    lua_settable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(Run("kept = {}"), "nil");
    std::vector<TOwned> objects(3000);
    for (size_t i = 0; i < objects.size(); ++i) {
        Own("last", &objects[i]);
        ASSERT_EQ(Run(i % 100 == 0 ? "kept[last] = track()" : "local u = track()"), "nil");
    }
    EXPECT_EQ(Run("last = nil; collectgarbage(); collectgarbage(); local n = 0; for k, v in pairs(kept) do "
                  "n = n + 1 end; return n .. ' ' .. finalized"),
              "30 2970");
    for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(objects[i].releases, i % 100 == 0 ? 0 : 1) << i;
    Close();
    for (const TOwned& object : objects) EXPECT_EQ(object.releases, 1);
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
