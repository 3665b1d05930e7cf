// The coroutine lifecycle: a chunk that returns a function becomes the coroutine's body, and
// the script's task resumes it on every due pass until it ends or fails.
#include <gtest/gtest.h>

#include "QueueScript.h"
#include "ScriptTestSupport.h"
#include "core/TTaskList.h"
#include "script/ScriptBinding.h"

namespace {

// Lets a body wait a number of milliseconds, as the engine's own wait functions do.
class TWaiter {
public:
    explicit TWaiter(TScript* script) : mScript(script) {}
    int Wait(lua_State* state) {
        mScript->SetPeriod(static_cast<int>(lua_tonumber(state, 1)), true, true, false);
        return lua_yield(state, 0);
    }

private:
    TScript* mScript;
};

template <class Script>
struct TTasked {
    TTaskList list;
    Script script;
    TTasked() { list.AddTask(&script); }
    ~TTasked() { list.RemoveTask(&script); }
};

// Runs a chunk that returns a function from inside the script.
class TNested {
public:
    explicit TNested(TScript* script) : mScript(script) {}
    int Run(lua_State*) {
        mScript->DoLuaString("return function() end");
        return 0;
    }

private:
    TScript* mScript;
};

using CoroutineTest = ScriptTest;

TEST_F(CoroutineTest, BodyRunsOneSliceEachPassUntilItEnds) {
    TTasked<TScript> t;
    EXPECT_TRUE(t.script.IsStopped());
    t.script.DoLuaString("return function() for i = 1, 3 do step = i; coroutine.yield() end; done = true end");
    lua_State* L = t.script.GetState();
    EXPECT_EQ(GlobalNumber(L, "step"), 1);
    EXPECT_TRUE(t.script.IsYielded());
    EXPECT_FALSE(t.script.IsStopped());
    t.list.RunTasks(0);
    EXPECT_EQ(GlobalNumber(L, "step"), 2);
    t.list.RunTasks(0);
    EXPECT_EQ(GlobalNumber(L, "step"), 3);
    EXPECT_TRUE(GlobalIsNil(L, "done"));
    t.list.RunTasks(0);
    EXPECT_FALSE(GlobalIsNil(L, "done"));
    EXPECT_FALSE(t.script.IsYielded());
    EXPECT_TRUE(t.script.IsStopped());
    t.list.RunTasks(0);
    EXPECT_FALSE(log.Has("lua_resume"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CoroutineTest, BodyWaitsOnTheApplicationTime) {
    TTasked<TScript> t;
    TWaiter waiter(&t.script);
    lua_State* L = t.script.GetState();
    RegisterRawMethod(L, "Wait", &waiter, &TWaiter::Wait);
    t.script.DoLuaString("return function() Wait(100); a = 1; Wait(50); b = 1 end");
    struct Pass {
        uint32_t now;
        bool a, b;
    };
    const Pass passes[] = {
        {0, false, false}, {99, false, false}, {100, true, false}, {149, true, false}, {150, true, true}};
    for (const Pass& p : passes) {
        time.Set(p.now);
        t.list.RunTasks(0);
        EXPECT_EQ(!GlobalIsNil(L, "a"), p.a) << "at " << p.now;
        EXPECT_EQ(!GlobalIsNil(L, "b"), p.b) << "at " << p.now;
    }
    EXPECT_TRUE(t.script.IsStopped());
}

TEST_F(CoroutineTest, FailuresAreLoggedAndStopTheTask) {
    struct Case {
        const char* code;
        int passes;
        const char* line;
    };
    const Case cases[] = {
        {"return function() error('early', 0) end", 0, "lua_resume error: early"},
        {"return function() coroutine.yield(); error('late', 0) end", 1, "lua_resume ERROR: late"},
        {"return function() coroutine.yield(); local t = nil; return t.x end", 1, "lua_resume ERROR: "},
    };
    for (const Case& c : cases) {
        TempLog caseLog;
        TTasked<TScript> t;
        t.script.DoLuaString(c.code);
        for (int i = 0; i < c.passes; ++i) t.list.RunTasks(0);
        EXPECT_TRUE(t.script.IsStopped()) << c.code;
        EXPECT_FALSE(t.script.IsYielded()) << c.code;
        t.list.RunTasks(0);
        EXPECT_EQ(CountInLog(caseLog, c.line), 1) << c.code << "\n" << caseLog.Text();
        EXPECT_EQ(lua_gettop(t.script.GetState()), 0) << c.code;
    }
}

// A body cannot start while a call runs on the state; the refusal is logged and the running
// body keeps its task.
TEST_F(CoroutineTest, NoSecondBodyStartsWhileTheStateRuns) {
    TTasked<TScript> t;
    TNested nested(&t.script);
    lua_State* L = t.script.GetState();
    RegisterRawMethod(L, "Nested", &nested, &TNested::Run);
    t.script.DoLuaString("Nested()");
    EXPECT_TRUE(t.script.IsStopped());
    t.script.DoLuaString("return function() coroutine.yield(); Nested(); coroutine.yield(); after = true end");
    t.list.RunTasks(0);
    EXPECT_FALSE(t.script.IsStopped());
    t.list.RunTasks(0);
    EXPECT_FALSE(GlobalIsNil(L, "after"));
    EXPECT_EQ(CountInLog(log, "lua_resume error: "), 2);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(CoroutineTest, NewThreadRunsItsOwnCoroutineOnSharedGlobals) {
    TScript script;
    TTaskList list;
    TScript* thread = script.NewThread();
    list.AddTask(thread);
    lua_State* co = thread->GetState();
    EXPECT_NE(co, script.GetState());
    lua_pushstring(co, "_SCRIPT");
    lua_gettable(co, LUA_GLOBALSINDEX);
    EXPECT_EQ(lua_touserdata(co, -1), static_cast<void*>(thread));
    lua_pop(co, 1);

    thread->DoLuaString("return function() shared = 1; coroutine.yield(); shared = 2 end");
    EXPECT_EQ(GlobalNumber(script.GetState(), "shared"), 1);
    EXPECT_TRUE(thread->IsYielded());
    EXPECT_FALSE(script.IsYielded());
    list.RunTasks(0);
    EXPECT_EQ(GlobalNumber(script.GetState(), "shared"), 2);
    EXPECT_TRUE(thread->IsStopped());
    list.RemoveAll();  // deletes the thread's script, and with it the coroutine
    script.DoLuaString("collectgarbage()");
    EXPECT_FALSE(log.Has("Lua error"));
}

// While the coroutine waits, a string run in the script is posted to it and runs inside it:
// it may wait as well, and finishes on a later pass.
TEST_F(CoroutineTest, PostedFunctionRunsInsideTheCoroutine) {
    TTasked<TQueueScript> t;
    lua_State* L = t.script.GetState();
    t.script.DoLuaString(kQueueBody);
    ASSERT_TRUE(t.script.IsYielded());
    t.script.DoLuaString("phase = 1; coroutine.yield(); phase = 2");
    EXPECT_EQ(GlobalNumber(L, "phase"), 1);
    EXPECT_TRUE(t.script.IsYielded());
    t.list.RunTasks(0);
    EXPECT_EQ(GlobalNumber(L, "phase"), 2);
    EXPECT_TRUE(t.script.IsYielded());
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_FALSE(log.Has("rror"));
}

// Without a queue of its own the script calls a posted function itself: it runs, but it
// cannot wait, and the coroutine keeps waiting where it was.
TEST_F(CoroutineTest, UnqueuedPostIsCalledDirectly) {
    TTasked<TScript> t;
    lua_State* L = t.script.GetState();
    t.script.DoLuaString("return function() coroutine.yield(); resumed = true end");
    t.script.DoLuaString("ran = true");
    EXPECT_FALSE(GlobalIsNil(L, "ran"));
    t.script.DoLuaString("coroutine.yield()");
    EXPECT_TRUE(log.Has("Lua error: "));
    EXPECT_TRUE(t.script.IsYielded());
    t.list.RunTasks(0);
    EXPECT_FALSE(GlobalIsNil(L, "resumed"));
}

TEST_F(CoroutineTest, PostedCallsBindTheirFirstSixArguments) {
    TScript script;
    lua_State* L = script.GetState();
    script.DoLuaString("function Collect(...) got = arg end");
    script.DoLuaString("return function() coroutine.yield() end");
    ASSERT_TRUE(script.IsYielded());
    lua_pushstring(L, "Collect");
    lua_gettable(L, LUA_GLOBALSINDEX);
    for (int i = 1; i <= 8; ++i) lua_pushnumber(L, i);
    EXPECT_EQ(script.RunFunction(8, 0), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    script.DoLuaString("sixth = got[6]; seventh = got[7]");
    EXPECT_EQ(GlobalNumber(L, "sixth"), 6);
    EXPECT_TRUE(GlobalIsNil(L, "seventh"));
}

TEST_F(CoroutineTest, ScriptsMayBindPostedCallsThemselves) {
    TScript script;
    lua_State* L = script.GetState();
    script.DoLuaString("function GetClosure(f, a) return function() f(a * 10) end end");
    script.DoLuaString("function Store(v) stored = v end");
    script.DoLuaString("return function() coroutine.yield() end");
    lua_pushstring(L, "Store");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushnumber(L, 4);
    EXPECT_EQ(script.RunFunction(1, 1), 0);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
    EXPECT_EQ(GlobalNumber(L, "stored"), 40);
}

}  // namespace
