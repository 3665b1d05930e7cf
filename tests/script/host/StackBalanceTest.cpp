// Every host call leaves the interpreter's stack as it found it, whatever state the script
// is in, so that calls made on every frame never grow the stack.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "QueueScript.h"
#include "ScriptTestSupport.h"
#include "core/FileMap.h"
#include "script/LuaObjectWrapper.h"
#include "script/LuaTable.h"
#include "script/ScriptBinding.h"

namespace {

// Runs a table of small host calls against scripts in different situations and compares the stack
// height before and after each call. Each entry is a lambda that takes the script, so one list
// serves an idle script, a plain suspended coroutine and a body fed through TQueueScript. The
// later tests look at the same rule from two other sides: thousands of frames on one script, and
// host calls made while the script is inside a C function.
const char kFileText[] = "fromFile = (fromFile or 0) + 1";

struct HostCall {
    const char* name;
    std::function<void(TScript&)> call;
};

// An entry that pushes values itself must also account for them, because CheckAll sees only the
// height at its start and end. Failing chunks and a missing file are included since error paths
// must drop their messages too.
const HostCall kHostCalls[] = {
    {"DoLuaString", [](TScript& s) { s.DoLuaString("x = 1"); }},
    {"DoLuaString returning values", [](TScript& s) { s.DoLuaString("return 1, 2, 3"); }},
    {"DoLuaString parse error", [](TScript& s) { s.DoLuaString("x = = 1"); }},
    {"DoLuaString run error", [](TScript& s) { s.DoLuaString("error('e')"); }},
    {"DoLuaString with a length", [](TScript& s) { s.DoLuaString("y = 2 garbage", 5); }},
    {"DoLuaString past its text", [](TScript& s) { s.DoLuaString("y = 2", 5000); }},
    {"DoLuaFile", [](TScript& s) { s.DoLuaFile("balance/file.lua"); }},
    {"DoLuaFile missing", [](TScript& s) { s.DoLuaFile("balance/none.lua"); }},
    {"RunFunction",
     [](TScript& s) {
         lua_State* L = s.GetState();
         lua_pushstring(L, "tostring");
         lua_gettable(L, LUA_GLOBALSINDEX);
         lua_pushnumber(L, 5);
         // Takes the function and its one argument off the stack and leaves one result, which the
         // pop below removes: two pushed, two taken, one returned, one popped.
         s.RunFunction(1, 1);
         lua_pop(L, 1);
     }},
    {"Resume", [](TScript& s) { s.Resume(0); }},
    {"Step", [](TScript& s) { s.Step(); }},
    {"TLuaFunction::Call",
     [](TScript& s) {
         lua_State* L = s.GetState();
         lua_pushstring(L, "tostring");
         lua_gettable(L, LUA_GLOBALSINDEX);
         // The constructor takes the function off the stack, so nothing is left to pop after the
         // call.
         TLuaFunction f(L);
         f.Call();
     }},
    {"TLuaTable accessors",
     [](TScript& s) {
         lua_State* L = s.GetState();
         s.DoLuaString("return {1, 'two', {3, 4}}");
         // The table the chunk returned is not left on the stack, so the wrapper gets one built
         // here with the C interface.
         lua_newtable(L);
         lua_pushnumber(L, 1);
         lua_pushstring(L, "a");
         lua_settable(L, -3);
         TLuaTable t(L);
         t.GetString(1, "");
         t.GetNumber(2, 0);
         t.GetColor(1, TVec4());
         // GetTable hands over an object the caller must delete. It gives null when the entry is
         // no table, and delete accepts null.
         delete t.GetTable(1);
         // The field is on the stack only when PushField returns true, so the pop depends on it.
         if (t.PushField(1)) lua_pop(L, 1);
     }},
    {"SetGlobalString", [](TScript& s) { s.SetGlobalString("g", "v"); }},
};

class StackBalanceTest : public ScriptTest {
protected:
    StackBalanceTest() { RegisterMemoryFile(TString("balance/file.lua"), kFileText, sizeof kFileText - 1); }
    ~StackBalanceTest() override { RegisterMemoryFile(TString("balance/file.lua"), nullptr, 0); }

    // Runs every host call and checks the height before and after.
    void CheckAll(TScript& script, const char* situation) {
        lua_State* L = script.GetState();
        for (const HostCall& c : kHostCalls) {
            // Measured afresh for each call, so one unbalanced call does not make the following
            // ones fail as well.
            int before = lua_gettop(L);
            c.call(script);
            EXPECT_EQ(lua_gettop(L), before) << c.name << " " << situation;
        }
    }
};

TEST_F(StackBalanceTest, IdleScript) {
    TScript script;
    CheckAll(script, "idle");
    lua_pushnumber(script.GetState(), 7);  // values of the caller stay below
    CheckAll(script, "with a value below");
}

TEST_F(StackBalanceTest, SuspendedCoroutine) {
    TScript plain;
    // Yields two values at every turn. They must be dropped after each resume, or each call that
    // wakes the body would leave two more behind.
    plain.DoLuaString("return function() while true do coroutine.yield(1, 2) end end");
    ASSERT_TRUE(plain.IsYielded());
    CheckAll(plain, "suspended");
    EXPECT_TRUE(plain.IsYielded());

    // Posted functions run protected here, so that the failing ones leave the body running.
    TQueueScript queued;
    // Resume(0) hands over no function, so f is nil there; pcall turns that into a failed result
    // and the loop goes on.
    queued.DoLuaString("return function() while true do local _, f = coroutine.yield(); pcall(f) end end");
    CheckAll(queued, "suspended with a queue");
    EXPECT_TRUE(queued.IsYielded());
}

// A single value left behind per frame would give a height of 2000 at the end. The counter proves
// that each posted chunk really ran, once per frame.
TEST_F(StackBalanceTest, ManyCallsPerFrameDoNotGrowTheStack) {
    TQueueScript script;
    lua_State* L = script.GetState();
    script.DoLuaString(kQueueBody);
    for (int frame = 0; frame < 2000; ++frame) {
        script.DoLuaString("frames = (frames or 0) + 1");
        script.Step();
    }
    EXPECT_EQ(GlobalNumber(L, "frames"), 2000);
    EXPECT_EQ(lua_gettop(L), 0);
}

// A C function that runs host calls from inside the script sees its own arguments intact.
class TReentry {
public:
    explicit TReentry(TScript* script) : mScript(script) {}
    int Run(lua_State* state) {
        // The height is taken from the state that made the call, which may be a coroutine with a
        // stack of its own.
        int before = lua_gettop(state);
        mScript->DoLuaString("inner = (inner or 0) + 1");
        mScript->DoLuaString("return function() end");
        // Once false it stays false, so a failure in any of the calls is still seen at the end.
        // Callers must pass 11 as the first argument.
        mBalanced = mBalanced && lua_gettop(state) == before && lua_tonumber(state, 1) == 11;
        return 0;
    }
    bool mBalanced = true;

private:
    TScript* mScript;
};

TEST_F(StackBalanceTest, HostCallsFromInsideACFunction) {
    TScript script;
    TReentry reentry(&script);
    RegisterRawMethod(script.GetState(), "Reenter", &reentry, &TReentry::Run);
    script.DoLuaString("Reenter(11, 12)");
    // The body calls Reenter once before its yield and once after it, when Step resumes it. With
    // the direct call above that makes three runs, hence inner is 3.
    script.DoLuaString("return function() Reenter(11); coroutine.yield(); Reenter(11) end");
    script.Step();
    EXPECT_TRUE(reentry.mBalanced);
    EXPECT_EQ(GlobalNumber(script.GetState(), "inner"), 3);
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

}  // namespace
