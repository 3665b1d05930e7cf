// What script errors leave in the log and hand to the script's LuaErrorMessage.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "core/FileMap.h"
#include "script/lua/lauxlib.h"

namespace {

// The interpreter's own message for a text that does not compile under `chunkName`.
std::string CompileMessage(const std::string& code, const char* chunkName) {
    // A state of its own keeps the caller's script and log out of it. The code must fail to
    // compile: the load then leaves its message on top of the stack, where a compiled chunk would
    // be a function and lua_tostring would return null. The message is copied before lua_close
    // frees it.
    lua_State* L = lua_open();
    luaL_loadbuffer(L, code.data(), code.size(), chunkName);
    std::string message = lua_tostring(L, -1);
    lua_close(L);
    return message;
}

// Keeps the message in a global, so that a nil `handed` means the handler was never called.
const char kCatchMessage[] = "function LuaErrorMessage(m) handed = m end";

using ErrorLogTest = ScriptTest;

TEST_F(ErrorLogTest, DoLuaStringReportsEachKindOfError) {
    // The interpreter quotes the chunk name in its message, so the code serves as its own name
    // here to match what DoLuaString logs.
    const std::string parse = CompileMessage("x = ", "x = ");
    struct Case {
        const char* setUp;
        const char* code;
        std::string logged;  // a line the log must hold, after the time stamp
        std::string handed;  // what LuaErrorMessage gets; empty: it is not called
    };
    // The logged report ends with the code that failed, while the text handed to LuaErrorMessage
    // stops right after "when parsing" or "when running".
    const Case cases[] = {
        {"", "x = ", "DoLuaString Lua Error: " + parse + "\n\twhen parsing x = ",
         "Lua Error: " + parse + "\n\twhen parsing"},
        // The engine's _ALERT logs the message and leaves nil as the error value.
        {"", "error('boom', 0)", "Lua error: boom", ""},
        {"", "error(42, 0)", "Lua error: 42", ""},
        {"", "error({})", "Lua error: (table)", ""},
        {"", "error(nil)", "Lua error: (nil)", ""},
        // A script's own _ALERT that returns the message gets the run-time report too.
        {"function _ALERT(m) return m end", "error('boom', 0)",
         "DoLuaString Lua Error: boom\n\twhen running error('boom', 0)", "Lua Error: boom\n\twhen running"},
    };
    // A new script and log for each case keep an _ALERT or a `handed` left by one case from
    // deciding the next.
    for (const Case& c : cases) {
        TempLog caseLog;
        TScript script;
        lua_State* L = script.GetState();
        script.DoLuaString(kCatchMessage);
        script.DoLuaString(c.setUp);
        script.DoLuaString(c.code);
        EXPECT_TRUE(caseLog.Has(InLogForm(": " + c.logged))) << c.code << "\n" << caseLog.Text();
        if (c.handed.empty()) {
            // When _ALERT has dealt with the error, its own line is all that is expected: no
            // handler call and no second report from DoLuaString.
            EXPECT_TRUE(GlobalIsNil(L, "handed")) << c.code;
            EXPECT_FALSE(caseLog.Has("DoLuaString")) << c.code;
        } else {
            EXPECT_EQ(GlobalString(L, "handed"), c.handed) << c.code;
        }
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
    }
}

// Breaks the handlers one after another in the same script: LuaErrorMessage raising an error,
// _ALERT not being callable, and _ALERT raising one while a file fails to compile. Each failure
// must end up in the log and leave the Lua stack empty.
TEST_F(ErrorLogTest, BrokenErrorHandlersAreLoggedNotRaised) {
    TScript script;
    lua_State* L = script.GetState();
    script.DoLuaString("function LuaErrorMessage(m) error('handler broke', 0) end");
    script.DoLuaString("x = ");
    EXPECT_TRUE(log.Has(": LuaErrorMessage failed: handler broke"));

    // LuaErrorMessage is still the broken one from above, so this run-time error meets two bad
    // handlers and must still be reported.
    script.DoLuaString("_ALERT = 'not a function'");
    script.DoLuaString("error('lost', 0)");
    EXPECT_TRUE(log.Has("when running"));
    EXPECT_EQ(lua_gettop(L), 0);

    static const char kBad[] = "x = ";
    // The size leaves out the literal's closing zero, which is not part of the script text.
    RegisterMemoryFile(TString("errors/bad.lua"), kBad, sizeof kBad - 1);
    script.DoLuaString("function _ALERT(m) error('alert broke', 0) end");
    EXPECT_FALSE(script.DoLuaFile("errors/bad.lua"));
    EXPECT_TRUE(log.Has(": _ALERT failed: alert broke"));
    // Takes the text away from the name again, since the registration is not tied to this script
    // and would reach later tests.
    RegisterMemoryFile(TString("errors/bad.lua"), nullptr, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ErrorLogTest, DoLuaFileReportsThroughAlert) {
    static const char kBad[] = "x = ";
    static const char kFails[] = "error('at run time', 0)";
    static const char kGood[] = "loaded = true";
    RegisterMemoryFile(TString("errors/bad.lua"), kBad, sizeof kBad - 1);
    RegisterMemoryFile(TString("errors/fails.lua"), kFails, sizeof kFails - 1);
    RegisterMemoryFile(TString("errors/good.lua"), kGood, sizeof kGood - 1);
    struct Case {
        const char* name;
        bool result;
        std::string logged;  // empty: nothing is logged
    };
    // A name that leads to no file returns false without a word in the log. In the compile case
    // the "@" marks the chunk name as a file name, so Lua prints the path as it is. The 1 after
    // the failed run is Lua's status for a run-time error.
    const Case cases[] = {
        {"errors/missing.lua", false, ""},
        {"", false, ""},
        {"errors/bad.lua", false, "Lua error: " + CompileMessage(kBad, "@errors/bad.lua")},
        {"errors/fails.lua", false, "Failed to run script errors/fails.lua: 1"},
        {"errors/good.lua", true, ""},
    };
    for (const Case& c : cases) {
        TempLog caseLog;
        TScript script;
        EXPECT_EQ(script.DoLuaFile(c.name), c.result) << c.name;
        // With nothing to report the whole log must be empty, which is stricter than looking for
        // one absent line.
        if (c.logged.empty())
            EXPECT_EQ(caseLog.Text(), "") << c.name;
        else
            EXPECT_TRUE(caseLog.Has(": " + c.logged)) << c.name << "\n" << caseLog.Text();
        EXPECT_EQ(lua_gettop(script.GetState()), 0) << c.name;
    }
    for (const char* name : {"errors/bad.lua", "errors/fails.lua", "errors/good.lua"})
        RegisterMemoryFile(TString(name), nullptr, 0);
}

TEST_F(ErrorLogTest, PopBoolReadsFlagsAndLogsOtherTypes) {
    struct Case {
        const char* value;
        bool result;
        const char* logged;
    };
    // Numbers follow C here, not Lua: 0 is false and -2 is true. Any string is expected to be
    // logged and read as false, and other types are logged with Lua's type number, 5 for a table
    // and 6 for a function.
    const Case cases[] = {
        {"nil", false, nullptr},
        {"true", true, nullptr},
        {"false", false, nullptr},
        {"0", false, nullptr},
        {"-2", true, nullptr},
        {"'abc'", false, "PopBool used on lua string abc"},
        {"{}", false, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"},
        {"print", false, "PopBool used on a type that isn't a number, a boolean, or nil. (type: 6)"},
    };
    for (const Case& c : cases) {
        TempLog caseLog;
        TScript script;
        lua_State* L = script.GetState();
        // The value goes through a global so that Lua itself builds it, whatever its type, before
        // it is pushed for PopBool.
        script.DoLuaString(std::string("value = ").append(c.value).c_str());
        lua_pushnumber(L, 99);  // below the value: must stay
        lua_pushstring(L, "value");
        lua_gettable(L, LUA_GLOBALSINDEX);
        EXPECT_EQ(script.PopBool(), c.result) << c.value;
        // Just the 99 may remain: PopBool must remove its value even when it rejects the type, and
        // nothing below it.
        EXPECT_EQ(lua_gettop(L), 1) << c.value;
        if (c.logged)
            EXPECT_TRUE(caseLog.Has(std::string(": ") + c.logged)) << c.value << "\n" << caseLog.Text();
        else
            EXPECT_EQ(caseLog.Text(), "") << c.value;
    }
}

}  // namespace
