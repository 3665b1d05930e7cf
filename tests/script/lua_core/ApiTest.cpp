// The C interface, the collector, coroutines driven from C and binary chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "CoreHarness.h"

namespace {

// Positive indexes count from the bottom of the frame and negative ones from the top, so each step
// shifts the slots that the next step names.
TEST(ApiTest, StackManipulation) {
    TCoreHarness h;
    lua_State* L = h.State();
    for (int i = 1; i <= 5; i++) lua_pushnumber(L, i);
    lua_remove(L, 1);      // 2 3 4 5
    lua_insert(L, 2);      // 2 5 3 4
    // The top value is popped into slot 1: from 2 5 3 4, the 4 overwrites the 2 and three values
    // stay.
    lua_replace(L, 1);     // 4 5 3
    lua_pushvalue(L, -2);  // 4 5 3 5
    ASSERT_EQ(lua_gettop(L), 4);
    const double expected[] = {4, 5, 3, 5};
    for (int i = 0; i < 4; i++) EXPECT_EQ(lua_tonumber(L, i + 1), expected[i]);
    // Raising the top from 4 to 6 fills the new slots with nil. Slot 6 is then a real slot holding
    // nil, while 7 lies above the top and holds nothing, not even nil.
    lua_settop(L, 6);
    EXPECT_TRUE(lua_isnil(L, 6));
    EXPECT_TRUE(lua_isnone(L, 7));
    EXPECT_EQ(lua_type(L, 100), LUA_TNONE);
    lua_settop(L, 0);
    // Room has to be reserved before so many pushes; reserving it leaves the top where it was, so
    // the loop fills slots 1 to 5000 and ends with 4999 on top.
    EXPECT_TRUE(lua_checkstack(L, 5000));
    for (int i = 0; i < 5000; i++) lua_pushnumber(L, i);
    EXPECT_EQ(lua_tonumber(L, -1), 4999);
    lua_settop(L, 0);
}

// An index that names no slot reads as LUA_TNONE, and the calls that would move values there must
// leave the stack alone.
TEST(ApiTest, IndexesOutsideTheFrameNameNoValue) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_pushnumber(L, 1);
    EXPECT_EQ(lua_type(L, -2), LUA_TNONE);
    EXPECT_EQ(lua_type(L, 2), LUA_TNONE);
    EXPECT_EQ(lua_type(L, lua_upvalueindex(3)), LUA_TNONE);  // no C function is running
    // Pseudo-indexes name values outside the stack, so there is nothing to shift for them; slot 5
    // is likewise above the top of 1. The single number has to survive all three calls.
    lua_remove(L, LUA_REGISTRYINDEX);
    lua_insert(L, LUA_GLOBALSINDEX);
    lua_remove(L, 5);
    EXPECT_EQ(lua_gettop(L), 1);
    // Popping ten values from a stack of one has to stop at the base of the frame. The push after
    // it checks this: the new value must land in slot 1.
    lua_pop(L, 10);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_pushnumber(L, 2);
    EXPECT_EQ(lua_tonumber(L, 1), 2);
    lua_settop(L, 0);
}

TEST(ApiTest, ConversionsAndTypes) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_pushnumber(L, 12.5);
    // Surrounding spaces and a hexadecimal prefix are accepted in a numeral: 0x1F is 1 * 16 + 15 =
    // 31.
    lua_pushstring(L, "  0x1F ");
    lua_pushstring(L, "12abc");
    lua_pushboolean(L, 0);
    EXPECT_TRUE(lua_isnumber(L, 2));
    EXPECT_EQ(lua_tonumber(L, 2), 31);
    // The whole string has to be a numeral. "12abc" has letters left over, so it converts to 0 and
    // not to 12.
    EXPECT_FALSE(lua_isnumber(L, 3));
    EXPECT_EQ(lua_tonumber(L, 3), 0);
    // A number counts as a string here because it can be converted; lua_type tells the two apart,
    // until lua_tostring below rewrites the slot.
    EXPECT_TRUE(lua_isstring(L, 1));
    EXPECT_STREQ(lua_tostring(L, 1), "12.5");
    EXPECT_EQ(lua_type(L, 1), LUA_TSTRING);  // converted in place
    // Booleans have no string conversion, so the result is null and the slot keeps its boolean.
    EXPECT_EQ(lua_tostring(L, 4), nullptr);
    EXPECT_FALSE(lua_toboolean(L, 4));
    EXPECT_STREQ(lua_typename(L, LUA_TTHREAD), "thread");
    EXPECT_STREQ(lua_typename(L, LUA_TNONE), "no value");
    // With an explicit length the zero byte is data, so the length is 3; a zero-terminated push
    // would stop after "a".
    lua_pushlstring(L, "a\0b", 3);
    EXPECT_EQ(lua_strlen(L, -1), 3u);
    lua_settop(L, 0);
}

TEST(ApiTest, FormattedStrings) {
    TCoreHarness h;
    lua_State* L = h.State();
    // The returned pointer belongs to the string left on the stack, which keeps it valid during
    // the comparison. %f takes a double and writes it as Lua writes numbers, so 2.5 does not
    // become 2.500000.
    EXPECT_STREQ(lua_pushfstring(L, "%s=%d, %f%% %c", "x", 42, 2.5, 'z'), "x=42, 2.5% z");
    EXPECT_STREQ(lua_pushfstring(L, "%d", -7), "-7");
    EXPECT_STREQ(lua_pushfstring(L, "%f", 1e100), "1e+100");
    EXPECT_STREQ(lua_pushfstring(L, "no directives"), "no directives");
    lua_pushstring(L, "a");
    lua_pushnumber(L, 1);
    lua_pushstring(L, "b");
    // The three operands are popped and one string is pushed; the number 1 is converted on the
    // way.
    lua_concat(L, 3);
    EXPECT_STREQ(lua_tostring(L, -1), "a1b");
    // Joining zero values pops nothing and pushes an empty string above "a1b".
    lua_concat(L, 0);
    EXPECT_STREQ(lua_tostring(L, -1), "");
    lua_settop(L, 0);
}

TEST(ApiTest, TablesMetatablesAndTraversal) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_newtable(L);
    for (int i = 1; i <= 10; i++) {
        lua_pushnumber(L, i * i);
        // The value is popped by the store, so the table stays at slot 1 and the stack does not
        // grow with the loop.
        lua_rawseti(L, 1, i);
    }
    lua_pushstring(L, "k");
    lua_pushstring(L, "v");
    lua_settable(L, 1);
    double sum = 0;
    int count = 0;
    // A nil key starts the traversal. Each lua_next pops the key and pushes the following key with
    // its value, or pushes nothing at the end, so the stack is balanced after the loop.
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        // The key is only asked for its type. Converting it with lua_tostring would change a
        // number key in place, and the next lua_next would then look for the wrong key.
        if (lua_type(L, -2) == LUA_TNUMBER) sum += lua_tonumber(L, -1);
        count++;
        // Only the value goes; the key has to stay on top for the next lua_next.
        lua_pop(L, 1);
    }
    // Ten numbered entries and "k" make 11. The sum leaves out "k": 1 + 4 + 9 up to 100 is 385.
    EXPECT_EQ(count, 11);
    EXPECT_EQ(sum, 385);
    lua_rawgeti(L, 1, 3);
    EXPECT_EQ(lua_tonumber(L, -1), 9);
    lua_pop(L, 1);
    // A new table starts with the table type table as its metatable.
    ASSERT_EQ(lua_getmetatable(L, 1), 1);
    // The metatable just fetched lies below the registry now, and the two must be different
    // tables.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_pop(L, 2);
    // Slot 2 becomes a metatable whose __index is the first table, and slot 3 an empty table that
    // uses it.
    lua_newtable(L);
    lua_pushstring(L, "__index");
    lua_pushvalue(L, 1);
    lua_rawset(L, -3);
    lua_newtable(L);
    lua_pushvalue(L, 2);
    EXPECT_EQ(lua_setmetatable(L, 3), 1);
    lua_pushstring(L, "k");
    // Slot 3 has no "k" of its own, so the lookup follows __index to the table in slot 1 and finds
    // "v". The raw read further down skips that step and gives nil.
    lua_gettable(L, 3);
    EXPECT_STREQ(lua_tostring(L, -1), "v");
    lua_pop(L, 1);
    lua_pushstring(L, "k");
    lua_rawget(L, 3);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

TEST(ApiTest, EqualityAndOrderThroughTheInterface) {
    TCoreHarness h;
    lua_State* L = h.State();
    // Both tables share one metatable, so both operands offer the same __eq and __lt, which answer
    // true whatever they are given.
    ASSERT_EQ(h.Run("mt = {__eq = function() return true end, __lt = function() return true end}\n"
                    "a = setmetatable({}, mt) b = setmetatable({}, mt)"),
              0);
    lua_pushstring(L, "a");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, "b");
    lua_gettable(L, LUA_GLOBALSINDEX);
    // The tables are distinct objects: lua_equal asks __eq and gets true, while lua_rawequal
    // compares identity and gets false.
    EXPECT_TRUE(lua_equal(L, 1, 2));
    EXPECT_FALSE(lua_rawequal(L, 1, 2));
    EXPECT_TRUE(lua_lessthan(L, 1, 2));
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    // Numbers are compared directly: slot 3 holds 1 and slot 4 holds 2, so the answer depends on
    // the order of the indexes.
    EXPECT_TRUE(lua_lessthan(L, 3, 4));
    EXPECT_FALSE(lua_lessthan(L, 4, 3));
    // Slot 10 is above the top, and a comparison with no value is false, not an error.
    EXPECT_FALSE(lua_equal(L, 1, 10));
    lua_settop(L, 0);
}

// Returns the sum of both upvalues, then adds one to the first. The sum is pushed before the
// update, so it shows the old value and is what remains on top as the result.
int Upvalues(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + lua_tonumber(L, lua_upvalueindex(2)));
    lua_pushnumber(L, lua_tonumber(L, lua_upvalueindex(1)) + 1);
    // The pseudo-index makes this write into the closure itself, so the new value is there at the
    // next call.
    lua_replace(L, lua_upvalueindex(1));
    return 1;
}

TEST(ApiTest, CClosuresKeepTheirUpvalues) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_pushnumber(L, 10);
    lua_pushnumber(L, 5);
    // The closure takes both numbers off the stack: 10 becomes upvalue 1 and 5 becomes upvalue 2.
    lua_pushcclosure(L, Upvalues, 2);
    lua_pushstring(L, "up");
    // The name was pushed after the closure, but lua_settable wants the key below the value.
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
    ASSERT_EQ(h.Run("print(up(), up(), up())"), 0) << h.Error();
    // Upvalue 1 goes 10, 11, 12 over the calls while upvalue 2 stays 5, hence 15, 16, 17.
    EXPECT_EQ(h.Output(), "15\t16\t17\n");
}

// The types of the first three upvalue slots, as digits: "0" for a slot the closure does not
// have (its block holds only the upvalues it was made with).
int UpvalueTypes(lua_State* L) {
    // Three digits are written into four zeroed bytes, so the last byte ends the string.
    char types[4] = {};
    for (int i = 0; i < 3; i++) types[i] = static_cast<char>('0' + lua_type(L, lua_upvalueindex(i + 1)) + 1);
    lua_pushstring(L, types);
    return 1;
}

// Each case gets a state of its own. A closure made with one upvalue must report "400": a number
// in slot 1 and no value in slots 2 and 3, whatever lies in memory behind its block.
TEST(ApiTest, CClosuresHaveOnlyTheUpvaluesTheyWereMadeWith) {
    struct Case {
        int upvalues;
        const char* types;  // LUA_TNONE + 1 = 0, LUA_TNUMBER + 1 = 4
    };
    const Case cases[] = {{0, "000"}, {1, "400"}, {2, "440"}, {3, "444"}};
    for (const Case& c : cases) {
        TCoreHarness h;
        lua_State* L = h.State();
        for (int i = 0; i < c.upvalues; i++) lua_pushnumber(L, i);
        lua_pushcclosure(L, UpvalueTypes, c.upvalues);
        lua_pushstring(L, "types");
        lua_insert(L, -2);
        lua_settable(L, LUA_GLOBALSINDEX);
        // Read after a collection, among closures made since.
        lua_setgcthreshold(L, 0);
        ASSERT_EQ(h.Run("for i = 1, 50 do local f = function() end end print(types())"), 0) << h.Error();
        EXPECT_EQ(h.Output(), std::string(c.types) + "\n") << c.upvalues;
    }
}

TEST(ApiTest, FunctionEnvironments) {
    TCoreHarness h;
    lua_State* L = h.State();
    // The chunk is only compiled here and waits in slot 1; its global x is looked up in the
    // function's environment when it runs.
    ASSERT_EQ(TCoreHarness::Load(L, "return x", "=env"), 0);
    lua_newtable(L);
    lua_pushstring(L, "x");
    lua_pushstring(L, "from env");
    lua_rawset(L, -3);
    // The new table is popped and becomes the environment; 1 reports that the value at the index
    // could take one.
    EXPECT_EQ(lua_setfenv(L, 1), 1);
    lua_getfenv(L, 1);
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    // The result comes from the table set above, though no global x was made in the state.
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "from env");
    lua_pushnumber(L, 1);
    lua_newtable(L);
    EXPECT_EQ(lua_setfenv(L, -2), 0);  // a number has no environment
    lua_settop(L, 0);
}

// File-wide because the finalizers are plain C functions with no harness at hand. Tests that read
// it set it to 0 first, since it outlives each state.
int gFinalized = 0;
// Called as __gc with the dying userdata as its argument, whose block must still have an address
// at that point.
int Finalize(lua_State* L) {
    EXPECT_NE(lua_touserdata(L, 1), nullptr);
    gFinalized++;
    return 0;
}

TEST(ApiTest, CollectorRunsFinalizersAndReclaimsMemory) {
    TCoreHarness h;
    lua_State* L = h.State();
    gFinalized = 0;
    lua_newtable(L);  // the metatable
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, Finalize);
    lua_rawset(L, -3);
    // The stack slot holds the only reference to each userdata, so after the pop all 100 are
    // garbage that still has a finalizer to run.
    for (int i = 0; i < 100; i++) {
        void* p = lua_newuserdata(L, 64);
        // Filling all 64 bytes touches the whole block, so a block that is too short would damage
        // its neighbours.
        std::memset(p, i, 64);
        lua_pushvalue(L, 1);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    // A threshold of 0 is below what is in use, so a full collection runs before the call returns,
    // finalizers included.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(gFinalized, 100);
    // Finalized once: a second collection frees them without calling again.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(gFinalized, 100);
    // The loop makes 200000 tables and strings but keeps only the latest. Counts are in kilobytes,
    // so the heap may end at most about 4 MB higher, which needs collections during the run.
    int before = lua_getgccount(L);
    ASSERT_EQ(h.Run("local keep for i = 1, 200000 do local t = {i, tostring and i, x = 'k' .. i} keep = t end"), 0)
        << h.Error();
    EXPECT_LT(lua_getgccount(L), before + 4096);
    // A threshold below the count would mean that a collection is already due.
    EXPECT_GE(lua_getgcthreshold(L), lua_getgccount(L));
    lua_settop(L, 0);
}

// Every second finalizer raises an error: the collection goes on with the rest.
int FinalizeOrFail(lua_State* L) {
    // The counter goes up before the error is raised, so failing calls count too. It reads 0, 2,
    // 4, 6 and 8 on the failing ones: of nine userdata, five fail and four return.
    if (gFinalized++ % 2 == 0) {
        lua_pushstring(L, "finalizer failed");
        return lua_error(L);
    }
    return 0;
}

TEST(ApiTest, AFailingFinalizerLeavesTheOthersToRun) {
    TCoreHarness h;
    lua_State* L = h.State();
    gFinalized = 0;
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, FinalizeOrFail);
    lua_rawset(L, -3);
    for (int i = 0; i < 9; i++) {
        lua_newuserdata(L, 16);
        lua_pushvalue(L, 1);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
    }
    // No protected call surrounds this, so the errors have to be absorbed inside the collection.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(gFinalized, 9);
    // Just the metatable is left: the messages of the failed finalizers must not pile up on the
    // host's stack.
    EXPECT_EQ(lua_gettop(L), 1);
    // A finalizer that failed counts as run, so the second collection does not try it again.
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(gFinalized, 9);
    lua_settop(L, 0);
    EXPECT_EQ(h.Run("print('still fine')"), 0);
    EXPECT_EQ(h.Output(), "still fine\n");
}

// A userdata with a finalizer, as a window message reference is: its metatable is upvalue 1.
int MakeFinalized(lua_State* L) {
    lua_newuserdata(L, 8);
    lua_pushvalue(L, lua_upvalueindex(1));
    // The metatable is popped, which leaves the userdata on top as the one result.
    lua_setmetatable(L, -2);
    return 1;
}

TEST(ApiTest, MakingFinalizedUserdataKeepsTheHeapBounded) {
    TCoreHarness h;
    lua_State* L = h.State();
    gFinalized = 0;
    // With the name pushed first, the closure ends up above it and the pair is already in the
    // order lua_settable wants. The closure takes the metatable as its upvalue.
    lua_pushstring(L, "make");
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, Finalize);
    lua_rawset(L, -3);
    lua_pushcclosure(L, MakeFinalized, 1);
    lua_settable(L, LUA_GLOBALSINDEX);
    lua_setgcthreshold(L, 0);
    // Measured right after a collection, so it covers what is live and not garbage from the setup.
    const int base = lua_getgccount(L);
    // Those waiting for their finalizers are freed by the next cycle; counted as survivors,
    // they would stretch every cycle further than the last.
    ASSERT_EQ(h.Run("for i = 1, 300000 do make() end"), 0) << h.Error();
    // Nearly all finalizers must have run while the loop was still going; fewer than 10000
    // userdata may be waiting when it ends.
    EXPECT_GT(gFinalized, 290000);
    // The limit follows the live size: with a base of 50 kilobytes the threshold has to stay under
    // 4 * 50 + 64 = 264, however many userdata were made.
    EXPECT_LT(lua_getgcthreshold(L), 4 * base + 64);
}

// A deep recursion grows the stack and the call records far beyond what the state needs
// afterwards; a collection asked for by the host, with no call running, gives them back.
TEST(ApiTest, AnIdleStateGivesBackTheStackADeepCallGrew) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_setgcthreshold(L, 0);
    const int base = lua_getgccount(L);
    // The addition is still to be done when deep calls itself, so this is no tail call and about
    // 3000 frames exist at once.
    ASSERT_EQ(h.Run("local function deep(n) if n > 0 then return 1 + deep(n - 1) end return 0 end "
                    "depth = deep(3000)"),
              0)
        << h.Error();
    lua_settop(L, 0);
    // The calls have returned, yet over 100 kilobytes are still held until a collection is asked
    // for.
    EXPECT_GT(lua_getgccount(L), base + 100);
    lua_setgcthreshold(L, 0);
    // A few kilobytes are allowed for what the run leaves behind, such as the global depth.
    EXPECT_LE(lua_getgccount(L), base + 4);
    // The state still grows again when it needs to.
    ASSERT_EQ(h.Run("local function deep(n) if n > 0 then return 1 + deep(n - 1) end return 0 end "
                    "depth = deep(2000)"),
              0)
        << h.Error();
}

// The inner block ends the harness, whose destructor closes the state, before the counter is read.
TEST(ApiTest, ClosingTheStateRunsEveryFinalizer) {
    gFinalized = 0;
    {
        TCoreHarness h;
        lua_State* L = h.State();
        lua_newtable(L);
        lua_pushstring(L, "__gc");
        lua_pushcfunction(L, Finalize);
        lua_rawset(L, -3);
        lua_newuserdata(L, 8);
        lua_pushvalue(L, 1);
        lua_setmetatable(L, -2);
        // Stored as a global, the userdata stays reachable, so no ordinary collection would
        // finalize it and the count can only come from closing.
        lua_pushstring(L, "kept");
        lua_insert(L, -2);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    EXPECT_EQ(gFinalized, 1);
}

TEST(ApiTest, WeakTablesDropUnreachableEntries) {
    TCoreHarness h;
    ASSERT_EQ(h.Run("local function count(t) local n = 0 for k in next, t do n = n + 1 end return n end\n"
                    "local wk = setmetatable({}, {__mode = 'k'}) local keep = {}\n"
                    "wk[keep] = 1 wk[{}] = 2 wk.s = 3 collect() print(count(wk), wk[keep], wk.s)\n"
                    "local wv = setmetatable({}, {__mode = 'v'}) wv[1] = {} wv[2] = keep wv[3] = 'str'\n"
                    "collect() print(wv[1], wv[2] == keep, wv[3])"),
              0)
        << h.Error();
    // In the first table the entry under the unreachable {} goes, while keep and the string key
    // stay, so the count is 2. In the second the unreachable table value turns to nil; keep is
    // still held by its local, and strings are not dropped from weak tables.
    EXPECT_EQ(h.Output(), "2\t1\t3\nnil\ttrue\tstr\n");
}

// Suspends the coroutine with twice its argument as the yielded value. The result of lua_yield has
// to be returned directly; the values of the next resume then become the results of this call.
int YieldTwice(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 1) * 2);
    return lua_yield(L, 1);
}

TEST(ApiTest, CoroutinesDrivenFromC) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_register(L, "double", YieldTwice);
    // The thread stays on the stack of L, which keeps the collector from freeing it while it is
    // driven from here.
    lua_State* co = lua_newthread(L);
    ASSERT_EQ(TCoreHarness::Load(co, "local r = double(21) return r + 1, 'end'", "=co"), 0);
    EXPECT_EQ(lua_isyielded(co), 0);
    // Status 0 covers both a yield and a normal end, so lua_isyielded is needed to tell which one
    // happened.
    EXPECT_EQ(lua_resume(co, 0), 0);
    EXPECT_EQ(lua_isyielded(co), 1);
    EXPECT_EQ(lua_isyielded(L), 0);
    // Yielded values arrive on the coroutine's own stack: 21 * 2 = 42.
    ASSERT_EQ(lua_gettop(co), 1);
    EXPECT_EQ(lua_tonumber(co, 1), 42);
    // The yielded value is removed first, so that 100 is all that goes back in.
    lua_pop(co, 1);
    lua_pushnumber(co, 100);  // the result of double() inside the coroutine
    EXPECT_EQ(lua_resume(co, 1), 0);
    // Now r is 100 inside, and the body ends with its two return values, 101 and "end", on the
    // stack.
    ASSERT_EQ(lua_gettop(co), 2);
    EXPECT_EQ(lua_tonumber(co, 1), 101);
    EXPECT_STREQ(lua_tostring(co, 2), "end");
    EXPECT_EQ(lua_isyielded(co), 0);
    lua_settop(co, 0);
    // The body has returned and no new function was pushed, so there is nothing to resume and the
    // message takes the place of results.
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
    EXPECT_EQ(lua_tothread(L, -1), co);
    lua_settop(L, 0);
}

int RecordCanYield(lua_State* L) {
    lua_pushboolean(L, lua_canyield(L));
    return 1;
}

// The same answer lua_yield acts on: only a coroutine being resumed, with no call from C, a
// pcall or a metamethod in between.
TEST(ApiTest, TheStateTellsWhetherItMayYield) {
    TCoreHarness h;
    lua_register(h.State(), "canyield", RecordCanYield);
    ASSERT_EQ(h.Run("print(canyield())\n"
                    "print(resume(create(function() return canyield() end)))\n"
                    "print(resume(create(function() return pcall(canyield) end)))\n"
                    "local mt = {__index = function() return canyield() end}\n"
                    "print(resume(create(function() return setmetatable({}, mt).x end)))"),
              0)
        << h.Error();
    // The leading true on the resumed lines is the status from resume, and the second true on the
    // third line comes from pcall. The answer of canyield is the last word on each line.
    EXPECT_EQ(h.Output(), "false\ntrue\ttrue\ntrue\ttrue\tfalse\ntrue\tfalse\n");
}

// Both hooks below count in it, so each part of the test sets it back to 0 before it runs a
// script.
int gHookCalls = 0;

void CountCalls(lua_State*, lua_Debug* ar) {
    if (ar->event == LUA_HOOKCOUNT) gHookCalls++;
}

void StopAfterABudget(lua_State* L, lua_Debug*) {
    // The error is raised at exactly the hundredth call. Beyond that the hook would count on
    // without stopping anything, so the counter must be reset before each script that relies on
    // it.
    if (++gHookCalls == 100) {
        lua_pushstring(L, "budget spent");
        lua_error(L);
    }
}

// A count hook sees every instruction, in every thread the state makes, and can end a script
// that would never end by itself.
TEST(ApiTest, ACountHookBoundsTheWorkOfAScript) {
    TCoreHarness h;
    lua_State* L = h.State();
    gHookCalls = 0;
    lua_sethook(L, CountCalls, LUA_MASKCOUNT, 1);
    ASSERT_EQ(h.Run("local a = 1 local b = a + 1"), 0);  // LOADK, ADD, RETURN
    EXPECT_EQ(gHookCalls, 3);

    gHookCalls = 0;
    // One hook call for ten instructions, so the budget of 100 calls is spent after about 1000
    // instructions.
    lua_sethook(L, StopAfterABudget, LUA_MASKCOUNT, 10);
    EXPECT_EQ(h.Run("local n = 0 while true do n = n + 1 end"), LUA_ERRRUN);
    EXPECT_EQ(h.Error(), "budget spent");
    gHookCalls = 0;
    // The error ends the coroutine and resume hands it back as a result, so the main chunk
    // finishes normally. A count of exactly 100 shows that the new thread had the hook and that no
    // call followed the error.
    EXPECT_EQ(h.Run("local co = create(function() while true do end end) resume(co)"), 0);
    EXPECT_EQ(gHookCalls, 100);
    gHookCalls = 0;
    // A tail call reuses its frame, so this recursion never overflows the stack and the hook has
    // to end it.
    EXPECT_EQ(h.Run("local function f() return f() end f()"), LUA_ERRRUN);
    EXPECT_EQ(h.Error(), "budget spent");

    // A null hook with an empty mask switches hooks off; a thousand iterations then leave the
    // counter at 0.
    lua_sethook(L, nullptr, 0, 0);
    gHookCalls = 0;
    ASSERT_EQ(h.Run("for i = 1, 1000 do end"), 0);
    EXPECT_EQ(gHookCalls, 0);
}

TEST(ApiTest, YieldAcrossACallBoundaryIsRefused) {
    TCoreHarness h;
    ASSERT_EQ(h.Run("local co = create(function() return pcall(yield, 1) end) print(resume(co))\n"
                    "local mt = {__index = function() yield() end}\n"
                    "local co2 = create(function() return setmetatable({}, mt).x end) print(resume(co2))\n"
                    "print(pcall(yield))"),
              0)
        << h.Error();
    // In the first line pcall catches the refusal, so the coroutine itself ends well and resume
    // says true. In the second nothing inside catches it and resume says false. The third yields
    // outside a coroutine and gets the same message.
    EXPECT_EQ(h.Output(),
              "true\tfalse\tattempt to yield across metamethod/C-call boundary\n"
              "false\tattempt to yield across metamethod/C-call boundary\n"
              "false\tattempt to yield across metamethod/C-call boundary\n");
}

TEST(ApiTest, ResumingARunningCoroutineFails) {
    TCoreHarness h;
    // While b runs, a is waiting inside its own resume of b: it is neither suspended nor finished,
    // so b cannot resume it.
    ASSERT_EQ(h.Run("local a local b = create(function() return resume(a) end)\n"
                    "a = create(function() return resume(b) end) print(resume(a))"),
              0)
        << h.Error();
    // The first true is the outer resume of a, the second is a's resume of b, and the false with
    // its message is what b got.
    EXPECT_EQ(h.Output(), "true\ttrue\tfalse\tcannot resume non-suspended coroutine\n");
}

// The pointer given to lua_cpcall is the one argument. It is written through before the error is
// raised, so the caller can see that the body ran although it failed.
int CpcallBody(lua_State* L) {
    int* seen = static_cast<int*>(lua_touserdata(L, 1));
    *seen = 1;
    lua_pushstring(L, "cp");
    return lua_error(L);
}

TEST(ApiTest, CpcallRunsProtected) {
    TCoreHarness h;
    lua_State* L = h.State();
    int seen = 0;
    // The error stops at the call: it becomes a status, with the message left on top of the stack.
    EXPECT_EQ(lua_cpcall(L, CpcallBody, &seen), LUA_ERRRUN);
    EXPECT_EQ(seen, 1);
    EXPECT_STREQ(lua_tostring(L, -1), "cp");
    lua_settop(L, 0);
}

int AllocateTooMuch(lua_State* L) {
    // 2^45 bytes is 32 TiB, far more than an allocator is expected to grant; the shift needs a
    // 64-bit size_t.
    lua_newuserdata(L, size_t(1) << 45);
    return 0;
}

TEST(ApiTest, ARefusedAllocationIsNotEnoughMemory) {
    TCoreHarness h;
    lua_State* L = h.State();
    // The failed allocation raises an error, so it has to happen inside a protected call to come
    // back as a status.
    EXPECT_EQ(lua_cpcall(L, AllocateTooMuch, nullptr), LUA_ERRMEM);
    EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
    lua_settop(L, 0);
    EXPECT_EQ(h.Run("print('still fine')"), 0);
    EXPECT_EQ(h.Output(), "still fine\n");
}

TEST(ApiTest, StackInspectionGivesSourceLineAndName) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_register(L, "where", [](lua_State* L1) -> int {
        lua_Debug ar;
        // Level 0 is this C function itself and level 1 is the function that called it.
        EXPECT_EQ(lua_getstack(L1, 0, &ar), 1);
        lua_getinfo(L1, "Sn", &ar);
        // Copied out before ar is filled again for the caller. The name is null when none can be
        // found, hence the "?".
        std::string self = std::string(ar.what) + " " + (ar.name ? ar.name : "?") + " " + ar.namewhat;
        EXPECT_EQ(lua_getstack(L1, 1, &ar), 1);
        lua_getinfo(L1, "Sl", &ar);
        lua_pushfstring(L1, "%s | %s:%d %s", self.c_str(), ar.short_src, ar.currentline, ar.what);
        return 1;
    });
    ASSERT_EQ(h.Run("local function f()\n  return (where())\nend\nprint(f())", "@script.lua"), 0) << h.Error();
    EXPECT_EQ(h.Output(), "C where global | script.lua:2 Lua\n");
}

TEST(DumpTest, RoundTripKeepsBehaviour) {
    TCoreHarness h;
    lua_State* L = h.State();
    const char* source =
        "local t = {} for i = 1, 5 do t[i] = i * 1.5 end\n"
        "local function f(a, ...) return a .. ':' .. arg.n end\n"
        "print(t[5], f('x', 1, 2), 'nil' .. tostring_missing_is_nil_and_ok_to_compare(nil == nil))";
    // The helper is defined by a chunk of its own, so the dumped chunk reaches it as a global and
    // does not carry it along.
    ASSERT_EQ(TCoreHarness::Load(
                  L, "function tostring_missing_is_nil_and_ok_to_compare(b) return b and 'yes' or 'no' end", "=p"),
              0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    ASSERT_EQ(TCoreHarness::Load(L, source, "=round"), 0);
    std::string chunk = TCoreHarness::Dump(L);
    lua_pop(L, 1);
    ASSERT_GT(chunk.size(), 12u);
    // The escape byte is how the loader tells a binary chunk from source text.
    EXPECT_EQ(chunk[0], '\033');
    ASSERT_EQ(TCoreHarness::Load(L, chunk, "=round"), 0) << lua_tostring(L, -1);
    // Dumping the loaded chunk gives the same bytes.
    EXPECT_EQ(TCoreHarness::Dump(L), chunk);
    // The loaded function is still on the stack after the dump and runs in place of the original.
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    // 5 * 1.5 is 7.5; arg.n counts the two extra arguments after 'x'; nil == nil gives "yes".
    EXPECT_EQ(h.Output(), "7.5\tx:2\tnilyes\n");
}

TEST(DumpTest, DamagedChunksAreRefused) {
    TCoreHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(TCoreHarness::Load(L, "local a, b = 1, 'two' local function g(x) return x + a end return g(b)", "=d"), 0);
    std::string chunk = TCoreHarness::Dump(L);
    lua_pop(L, 1);
    // Every truncation is refused.
    for (size_t n = 1; n < chunk.size(); n++) {
        // The loader has to notice each missing tail by itself, down to a chunk that lacks just
        // its last byte.
        EXPECT_EQ(TCoreHarness::Load(L, chunk.substr(0, n), "=cut"), LUA_ERRSYNTAX) << n;
        lua_settop(L, 0);
    }
    // Random damage is either refused or loads code that runs without crashing.
    std::mt19937 rng(1234);
    // The generator has a fixed seed, so a failing round comes back with the same damage on each
    // run.
    for (int round = 0; round < 3000; round++) {
        std::string bad = chunk;
        int flips = 1 + static_cast<int>(rng() % 4);
        // One to four bytes from offset 12 on are overwritten, so the start of the chunk stays
        // intact and the damage reaches what the loader reads after it.
        for (int i = 0; i < flips; i++) bad[12 + rng() % (bad.size() - 12)] = static_cast<char>(rng());
        // A runtime error in damaged code is an accepted outcome, so the status of the call is not
        // looked at.
        if (TCoreHarness::Load(L, bad, "=bad") == 0) lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
    }
    std::string header = chunk;
    // The byte after the four-byte signature holds the version. A different value must be refused
    // with a message that says so.
    header[4] = 0x51;
    EXPECT_EQ(TCoreHarness::Load(L, header, "=ver"), LUA_ERRSYNTAX);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("version"), std::string::npos);
    lua_settop(L, 0);
}

TEST(ParserTest, RandomSourceNeverCrashes) {
    TCoreHarness h;
    lua_State* L = h.State();
    const char* pieces[] = {"local", "x",      "=",        "1",     "(",   ")",    "{",    "}",   "[",
                            "]",     "..",     "function", "end",   "if",  "then", "else", "for", "in",
                            "do",    "while",  "return",   "break", ",",   ";",    ".",    ":",   "'s'",
                            "[[l]]", "+",      "-",        "not",   "and", "or",   "==",   "<",   "nil",
                            "true",  "repeat", "until",    "...",   "\n",  "f"};
    std::mt19937 rng(99);
    // Each round joins 1 to 30 random tokens; the fixed seed repeats the same sources on each run.
    for (int round = 0; round < 3000; round++) {
        std::string src;
        int n = 1 + static_cast<int>(rng() % 30);
        for (int i = 0; i < n; i++) {
            src += pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))];
            // Without the space neighbouring words would merge, as "end" and "if" would into the
            // name "endif".
            src += ' ';
        }
        // The source is compiled but not run, so a valid endless loop does no harm here.
        int status = TCoreHarness::Load(L, src, "=fuzz");
        EXPECT_TRUE(status == 0 || status == LUA_ERRSYNTAX) << src;
        lua_settop(L, 0);
    }
}

}  // namespace
