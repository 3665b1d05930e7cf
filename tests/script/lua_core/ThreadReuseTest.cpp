#include <gtest/gtest.h>

#include "CoreHarness.h"

namespace {

// A thread whose body has returned or failed is idle, not broken: a new function pushed onto
// it runs on the next resume. The script host starts every new script body this way.
TEST(ThreadReuseTest, ANewBodyRunsAfterTheLastEndedOrFailed) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_State* co = lua_newthread(L);
    struct Case {
        const char* body;
        int status;
        const char* top;
    } cases[] = {
        {"return 'first'", 0, "first"},
        {"error('broken', 0)", LUA_ERRRUN, "broken"},
        {"return 'after the error'", 0, "after the error"},
        {"local x = nil; return x.y", LUA_ERRRUN, nullptr},
        {"return 'again'", 0, "again"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(TCoreHarness::Load(co, c.body, "=body"), 0) << c.body;
        EXPECT_EQ(lua_resume(co, 0), c.status) << c.body;
        ASSERT_EQ(lua_gettop(co), 1) << c.body;
        if (c.top) {
            EXPECT_STREQ(lua_tostring(co, -1), c.top) << c.body;
        }
        lua_settop(co, 0);
    }
    // With nothing pushed the thread has nothing to run.
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
    lua_settop(L, 0);
}

}  // namespace
