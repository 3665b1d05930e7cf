// The auxiliary library as a host uses it: references, typed userdata and their finalisers,
// buffers, library registration with upvalues, sizes, loading files and running strings.
#include "script/lua/lauxlib.h"
#include "script/lua/lauxlib_dialect.h"
#include "script/lua/lua.h"
#include "script/lua/lualib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Drives the auxiliary library through its C interface, with a new interpreter for each test of
// the fixture. SetUp opens the base, table, string and math libraries and TearDown closes the
// state. Tests mix direct calls on L with chunks given to run, which turns an error into text that
// can be compared, and globalString reads back what a chunk has stored. Many tests end by checking
// the stack height, since what each function pops or leaves is part of what is tested.
class LauxlibTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = lua_open();
        ASSERT_NE(L, nullptr);
        luaopen_base(L);
        luaopen_table(L);
        luaopen_string(L);
        luaopen_math(L);
        // The open functions may leave values behind. Tests compare against fixed heights such as
        // 0 or 1, so they must start from an empty stack.
        lua_settop(L, 0);
    }
    void TearDown() override {
        // L is null when opening failed, or when a test has closed the state itself and cleared
        // the pointer.
        if (L) lua_close(L);
    }

    // Runs code and returns "ok" or the error message.
    std::string run(const char* code) {
        // The leading = makes the rest of the chunk name appear unchanged in messages, so errors
        // start with "test:1:". If loading fails, the call is skipped and its message is already
        // on the stack.
        int status = luaL_loadbuffer(L, code, std::strlen(code), "=test");
        if (status == 0) status = lua_pcall(L, 0, 0, 0);
        if (status == 0) return "ok";
        const char* msg = lua_tostring(L, -1);
        // Copied before the pop, because the collector may free the string once the stack no
        // longer holds it. An error value that is neither string nor number has no text.
        std::string text = msg ? msg : "(no message)";
        lua_pop(L, 1);
        return text;
    }

    std::string globalString(const char* name) {
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        const char* s = lua_tostring(L, -1);
        // The length comes from the interpreter, so text with zero bytes is kept whole. A number
        // is converted, which lets tests compare a numeric global with "42"; other types give
        // "(nil)".
        std::string text = s ? std::string(s, lua_strlen(L, -1)) : "(nil)";
        lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_F(LauxlibTest, ReferencesAreReusedAfterUnref) {
    lua_pushstring(L, "first");
    int a = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, "second");
    int b = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_NE(a, b);
    EXPECT_GT(a, 0);
    lua_getref(L, a);
    EXPECT_STREQ(lua_tostring(L, -1), "first");
    lua_pop(L, 1);

    // Freeing a makes its key the next one handed out, so c equals a. The entry under b must not
    // be touched by this.
    lua_unref(L, a);
    lua_pushstring(L, "third");
    int c = luaL_ref(L, LUA_REGISTRYINDEX);
    EXPECT_EQ(c, a) << "a freed key is handed out again";
    lua_getref(L, c);
    EXPECT_STREQ(lua_tostring(L, -1), "third");
    lua_getref(L, b);
    EXPECT_STREQ(lua_tostring(L, -1), "second");
    lua_pop(L, 2);

    // Nil takes no key: luaL_ref pops it and returns the constant LUA_REFNIL, which luaL_unref
    // then ignores, as it does LUA_NOREF.
    lua_pushnil(L);
    EXPECT_EQ(luaL_ref(L, LUA_REGISTRYINDEX), LUA_REFNIL);
    EXPECT_EQ(lua_gettop(L), 0);
    luaL_unref(L, LUA_REGISTRYINDEX, LUA_NOREF);  // harmless
    luaL_unref(L, LUA_REGISTRYINDEX, LUA_REFNIL);
}

TEST_F(LauxlibTest, ReferencesInAnOrdinaryTable) {
    lua_newtable(L);
    // An absolute index keeps naming the table while values are pushed above it.
    int t = lua_gettop(L);
    int refs[50];
    for (int i = 0; i < 50; i++) {
        lua_pushnumber(L, i);
        refs[i] = luaL_ref(L, t);
    }
    // Frees every second reference. Each stored value is its loop index, so the remaining odd ones
    // must still read back as i.
    for (int i = 0; i < 50; i += 2) luaL_unref(L, t, refs[i]);
    for (int i = 1; i < 50; i += 2) {
        lua_rawgeti(L, t, refs[i]);
        EXPECT_EQ(lua_tonumber(L, -1), i);
        lua_pop(L, 1);
    }
    EXPECT_EQ(lua_gettop(L), t);
}

struct TCounter {
    int mValue;
};

// Sums the values of finalised counters and does not count them, so the total shows which ones
// have gone. It is global because a plain C function carries no object.
int gFinalised = 0;

int counterGc(lua_State* L) {
    // In this library luaL_checkudata returns null for a value of another type and raises no
    // error, hence the test before use.
    auto* c = static_cast<TCounter*>(luaL_checkudata(L, 1, "Counter"));
    if (c) gFinalised += c->mValue;
    return 0;
}

int counterNew(lua_State* L) {
    auto* c = static_cast<TCounter*>(lua_newuserdata(L, sizeof(TCounter)));
    // The argument check may raise an error. The metatable is attached only afterwards, so the
    // finaliser never sees a counter whose value was not set.
    c->mValue = luaL_checkint(L, 1);
    luaL_getmetatable(L, "Counter");
    lua_setmetatable(L, -2);
    return 1;
}

int counterGet(lua_State* L) {
    auto* c = static_cast<TCounter*>(luaL_checkudata(L, 1, "Counter"));
    // Raises an error and does not return when c is null, so the next line may use the pointer.
    luaL_argcheck(L, c != nullptr, 1, "Counter expected");
    lua_pushnumber(L, c->mValue);
    return 1;
}

TEST_F(LauxlibTest, TypedUserdataWithFinaliser) {
    EXPECT_EQ(luaL_newmetatable(L, "Counter"), 1);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, counterGc);
    lua_settable(L, -3);
    lua_pushstring(L, "__index");
    lua_newtable(L);
    lua_pushstring(L, "get");
    lua_pushcfunction(L, counterGet);
    lua_settable(L, -3);
    // The store above put get into the inner table. This one puts that inner table into the
    // metatable under __index, using the key pushed before it.
    lua_settable(L, -3);
    lua_pop(L, 1);
    EXPECT_EQ(luaL_newmetatable(L, "Counter"), 0) << "the second call finds the first table";
    lua_pop(L, 1);
    lua_register(L, "newCounter", counterNew);

    gFinalised = 0;
    EXPECT_EQ(run("local c = newCounter(5) assert(c:get() == 5) c = nil collectgarbage()"), "ok");
    EXPECT_EQ(gFinalised, 5);
    EXPECT_EQ(run("kept = newCounter(7) collectgarbage()"), "ok");
    EXPECT_EQ(gFinalised, 5) << "a userdata still referenced is not finalised";
    EXPECT_EQ(run("newCounter(1).get({})"), "test:1: bad argument #1 to `get' (Counter expected)");

    lua_newtable(L);
    EXPECT_EQ(luaL_checkudata(L, -1, "Counter"), nullptr) << "a table is no Counter";
    lua_pop(L, 1);
    lua_close(L);
    // Keeps TearDown from closing the state a second time.
    L = nullptr;
    // 5 from the first counter, 7 from kept, and 1 from the counter that was made only to fetch
    // its get method.
    EXPECT_EQ(gFinalised, 13) << "closing the state finalises what is left";
}

int sumUpvalues(lua_State* L) {
    // Upvalues are read through pseudo-indices and take no stack slots; with 40 and 2 the result
    // is 42.
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + lua_tonumber(L, lua_upvalueindex(2)));
    return 1;
}

TEST_F(LauxlibTest, OpenlibSharesUpvaluesAndReusesTheTable) {
    const luaL_reg functions[] = {{"sum", sumUpvalues}, {"sum2", sumUpvalues}, {nullptr, nullptr}};
    lua_pushnumber(L, 40);
    lua_pushnumber(L, 2);
    // Both functions receive the two values on top of the stack as upvalues, which is why sum and
    // sum2 give the same 42.
    luaL_openlib(L, "mylib", functions, 2);
    EXPECT_EQ(lua_gettop(L), 1) << "the upvalues are popped, the table stays";
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(run("assert(mylib.sum() == 42 and mylib.sum2() == 42)"), "ok");
    EXPECT_EQ(run("mylib.extra = 1"), "ok");
    // Finds the existing global table and fills it again, now without upvalues. The extra field
    // survives only if the table was not replaced.
    luaL_openlib(L, "mylib", functions, 0);
    lua_pop(L, 1);
    EXPECT_EQ(run("assert(mylib.extra == 1)"), "ok");
}

TEST_F(LauxlibTest, BuffersBuildLongResultsFromManyPieces) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    std::string expected;
    for (int i = 0; i < 3000; i++) {
        std::string piece = std::to_string(i) + ",";
        luaL_addstring(&b, piece.c_str());
        expected += piece;
        if (i % 100 == 0) {
            luaL_putchar(&b, '|');
            expected += '|';
        }
        // Mixes in values taken from the stack, twelve times in all, with strings from 1000 to
        // 3750 bytes. luaL_addvalue pops its value and adds a number as its text.
        if (i % 250 == 0) {
            std::string big(1000 + i, 'v');
            lua_pushlstring(L, big.data(), big.size());
            luaL_addvalue(&b);
            expected += big;
            lua_pushnumber(L, i);
            luaL_addvalue(&b);
            expected += std::to_string(i);
        }
    }
    // Writing into the room does not add anything by itself; luaL_addsize tells the buffer that
    // four bytes now count.
    char* room = luaL_prepbuffer(&b);
    std::memcpy(room, "tail", 4);
    luaL_addsize(&b, 4);
    expected += "tail";
    // The length is given because the piece holds a zero byte, where luaL_addstring would stop.
    luaL_addlstring(&b, "a\0b", 3);
    expected.append("a\0b", 3);
    luaL_pushresult(&b);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), expected);
    lua_pop(L, 1);

    // A buffer must be initialised again after its result was pushed. With no pieces added the
    // result is an empty string, not nil.
    luaL_buffinit(L, &b);
    luaL_pushresult(&b);
    EXPECT_EQ(lua_strlen(L, -1), 0u);
    lua_pop(L, 1);
}

// The first piece too long for the inline area may be a string added by length, a value, or
// the inline bytes themselves; the buffer then keeps at most one block on the stack.
TEST_F(LauxlibTest, BuffersOverflowFromAnyKindOfPiece) {
    const std::string longText(10000, 'L');
    for (int kind = 0; kind < 3; kind++) {
        luaL_Buffer b;
        luaL_buffinit(L, &b);
        std::string expected = "head";
        luaL_addstring(&b, "head");
        if (kind == 0) {
            luaL_addlstring(&b, longText.data(), longText.size());
        } else if (kind == 1) {
            lua_pushlstring(L, longText.data(), longText.size());
            luaL_addvalue(&b);
        } else {
            // One byte at a time, so the overflow happens between two characters and not within
            // one large piece.
            for (char c : longText) luaL_putchar(&b, c);
        }
        expected += longText;
        EXPECT_LE(lua_gettop(L), 1) << kind;
        for (int i = 0; i < 20; i++) {
            // The pieces grow from 100 to 7700 bytes, so both short and long ones meet a buffer
            // that has already overflowed.
            lua_pushlstring(L, longText.data(), 100 + 400 * i);
            luaL_addvalue(&b);
            expected.append(longText, 0, 100 + 400 * i);
        }
        luaL_pushresult(&b);
        ASSERT_EQ(lua_gettop(L), 1) << kind;
        EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), expected) << kind;
        lua_settop(L, 0);
    }
}

TEST_F(LauxlibTest, WideBuffersGrowLikeNarrowOnes) {
    luaL_Buffer b;
    luaL_wbuffinit(L, &b);
    std::u16string expected;
    for (int i = 0; i < 2000; i++) {
        // Units run from 0x2600 to 0x263F, so none fits in one byte and a lost high byte would
        // show in the comparison.
        const lua_WChar unit = static_cast<lua_WChar>(0x2600 + i % 64);
        luaL_addlwstring(&b, &unit, 1);
        expected += unit;
    }
    lua_pushstring(L, "narrow");  // widened on the way in
    luaL_addvalue(&b);
    expected += u"narrow";
    luaL_pushresult(&b);
    ASSERT_EQ(lua_type(L, -1), LUA_TWSTRING);
    // lua_strlen counts units here, not bytes: 2000 single units and the 6 of "narrow" make 2006.
    ASSERT_EQ(lua_strlen(L, -1), expected.size());
    EXPECT_EQ(std::u16string(lua_towstring(L, -1), expected.size()), expected);
    lua_pop(L, 1);
}

TEST_F(LauxlibTest, SizesFollowTheNFieldThenTheRecordedSize) {
    // An n field wins even over elements that are present, so {1, 2, n = 0} has size 0. Without
    // one, and with no size recorded, counting stops at the first nil, so {1, nil, 3} has size 1.
    struct {
        const char* code;
        int size;
    } cases[] = {
        {"return {1, 2, 3}", 3},     {"return {1, nil, 3}", 1}, {"return {n = 9}", 9},
        {"return {1, 2, n = 0}", 0}, {"return {}", 0},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(luaL_loadbuffer(L, c.code, std::strlen(c.code), "=size"), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_EQ(luaL_getn(L, -1), c.size) << c.code;
        lua_pop(L, 1);
    }
    lua_newtable(L);
    luaL_setn(L, -1, 17);
    EXPECT_EQ(luaL_getn(L, -1), 17);
    lua_pushstring(L, "n");
    lua_rawget(L, -2);
    EXPECT_TRUE(lua_isnil(L, -1)) << "a table without n gets no n field";
    lua_pop(L, 2);
}

TEST_F(LauxlibTest, SizeRecordsDoNotKeepTablesAlive) {
    // The table with weak keys only observes: if the size record held t strongly, t would survive
    // the collection and next would still find it.
    EXPECT_EQ(run("local weak = setmetatable({}, {__mode = 'k'}) "
                  "do local t = {} table.setn(t, 3) weak[t] = true end "
                  "collectgarbage() assert(next(weak) == nil)"),
              "ok");
}

TEST_F(LauxlibTest, LoadfileReadsFilesAndReportsMissingOnes) {
    // mkstemp replaces the X characters in place, so this must be a writable array.
    char path[] = "/tmp/lauxlib-test-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char script[] = "#!/usr/bin/env interpreter\nlocal x = 20\nresult = x + 22\nbad()\n";
    ASSERT_EQ(write(fd, script, sizeof script - 1), static_cast<ssize_t>(sizeof script - 1));
    close(fd);
    // The setting takes no state, so it is not undone when L is closed; it is switched back before
    // the test ends.
    luaL_usediskpaths(1);
    ASSERT_EQ(luaL_loadfile(L, path), 0);
    EXPECT_NE(lua_pcall(L, 0, 0, 0), 0);
    std::string msg = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(globalString("result"), "42");
    // The interpreter line is skipped but still counted.
    EXPECT_NE(msg.find(":4: attempt to call global `bad'"), std::string::npos) << msg;
    std::remove(path);

    EXPECT_EQ(luaL_loadfile(L, "/nonexistent/file.lua"), LUA_ERRFILE);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "cannot read /nonexistent/file.lua: No such file or directory");
    lua_pop(L, 1);
    // On Linux a directory can be opened for reading and only the read fails, so this covers an
    // error that comes after opening.
    EXPECT_EQ(luaL_loadfile(L, "/tmp"), LUA_ERRFILE);
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "cannot read /tmp: Is a directory");
    lua_pop(L, 1);
    luaL_usediskpaths(0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LauxlibTest, DostringReportsThroughAlert) {
    EXPECT_EQ(lua_dostring(L, "value = 1 + 1"), 0);
    EXPECT_EQ(globalString("value"), "2");
    EXPECT_EQ(run("alerted = nil _ALERT = function(m) alerted = m end"), "ok");
    // The message goes to the global _ALERT function and is not left on the stack. Without a name
    // of its own, the chunk is named after its source text.
    EXPECT_EQ(lua_dostring(L, "error('raised')"), LUA_ERRRUN);
    EXPECT_EQ(globalString("alerted"), "[string \"error('raised')\"]:1: raised");
    EXPECT_EQ(lua_dobuffer(L, "x = ", 4, "=buffer"), LUA_ERRSYNTAX);
    EXPECT_NE(globalString("alerted").find("buffer:1:"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

int checkEverything(lua_State* L) {
    size_t length;
    luaL_checklstring(L, 1, &length);
    luaL_checknumber(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    luaL_checkany(L, 4);
    // Arguments 5 and 6 may be absent: 7 + 0.5 gives 7.5, while '3' and 1 give 4. The checks run
    // in argument order, so the first bad argument is the one reported.
    lua_pushnumber(L, luaL_optint(L, 5, 7) + luaL_optnumber(L, 6, 0.5));
    lua_pushstring(L, luaL_optstring(L, 7, "default"));
    return 2;
}

TEST_F(LauxlibTest, ArgumentChecksNameTheFunctionAndArgument) {
    lua_register(L, "check", checkEverything);
    // Argument numbers in messages depend on how the call is written: t:check() passes t as a
    // hidden first argument and is reported as a bad self, while t.check('s', nil) counts
    // normally. The name comes from the call as well, so a local c holding the same function is
    // reported as `c'.
    struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"local a, b = check('s', 1, {}, false) assert(a == 7.5 and b == 'default')", "ok"},
        {"local a, b = check('s', '2', {}, nil, '3', 1, 9) assert(a == 4 and b == '9')", "ok"},
        {"check()", "test:1: bad argument #1 to `check' (string expected, got no value)"},
        {"check(1, 'x')", "test:1: bad argument #2 to `check' (number expected, got string)"},
        {"check('s', 1, 1)", "test:1: bad argument #3 to `check' (table expected, got number)"},
        {"check('s', 1, {})", "test:1: bad argument #4 to `check' (value expected)"},
        {"check('s', 1, {}, 1, {})", "test:1: bad argument #5 to `check' (number expected, got table)"},
        {"local t = {check = check} t:check()", "test:1: calling `check' on bad self (string expected, got table)"},
        {"local t = {check = check} t.check('s', nil)",
         "test:1: bad argument #2 to `check' (number expected, got nil)"},
        {"local c = check c(print)", "test:1: bad argument #1 to `c' (string expected, got function)"},
        {"check('s', 1e300, {}, 1, 1e300)", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.code), c.result) << c.code;
}

TEST_F(LauxlibTest, FindstringAndCallmeta) {
    const char* const names[] = {"alpha", "beta", nullptr};
    EXPECT_EQ(luaL_findstring("beta", names), 1);
    EXPECT_EQ(luaL_findstring("gamma", names), -1);

    EXPECT_EQ(run("obj = setmetatable({}, {__tostring = function() return 'me' end, kind = 'k'})"), "ok");
    lua_pushstring(L, "obj");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_EQ(luaL_callmeta(L, -1, "__tostring"), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "me");
    lua_pop(L, 1);
    EXPECT_EQ(luaL_getmetafield(L, -1, "kind"), 1);
    EXPECT_STREQ(lua_tostring(L, -1), "k");
    lua_pop(L, 1);
    // On success these functions push one value, which is popped after each check above. On
    // failure they push nothing, so the next pop removes obj itself.
    EXPECT_EQ(luaL_getmetafield(L, -1, "absent"), 0);
    EXPECT_EQ(luaL_callmeta(L, -1, "absent"), 0);
    lua_pop(L, 1);
    lua_pushnumber(L, 1);
    EXPECT_EQ(luaL_getmetafield(L, -1, "__index"), 0);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Uses a state of its own with only the base library opened, so the registry names cannot come
// from another library. The order of names must follow the type tags: tag 1 is _boolean and tag 9
// is _wstring, hence the index tag - 1.
TEST(LauxlibTypeTables, BaseLibraryNamesThemInTheRegistry) {
    lua_State* L = lua_open();
    ASSERT_NE(L, nullptr);
    luaopen_base(L);
    lua_settop(L, 0);
    const char* names[] = {"_boolean",  "_lightuserdata", "_number", "_string", "_table",
                           "_function", "_userdata",      "_thread", "_wstring"};
    for (int tag = 1; tag <= 9; tag++) {
        lua_pushstring(L, names[tag - 1]);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushtypemetatable(L, tag);
        EXPECT_TRUE(lua_istable(L, -1)) << names[tag - 1];
        // Raw equality compares identity, so the registry entry and the type table must be one and
        // the same table, not equal copies.
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << names[tag - 1];
        lua_pop(L, 2);
    }
    lua_close(L);
}

TEST_F(LauxlibTest, StringLibraryIsTheTypeTableOfStrings) {
    lua_pushtypemetatable(L, LUA_TSTRING);
    lua_pushstring(L, "string");
    lua_gettable(L, LUA_GLOBALSINDEX);
    // Because both are the same table, a function added to the global string table is also in the
    // type table of strings.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
}

}  // namespace
