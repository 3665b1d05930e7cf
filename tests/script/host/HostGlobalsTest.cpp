// The globals every script state gets from the host.
#include <gtest/gtest.h>

#include <string>

#include "ScriptTestSupport.h"
#include "script/ScriptBinding.h"

namespace {

std::string gDebugText;
void CaptureDebugOut(TString text) { gDebugText += text.CStr(); }

using HostGlobalsTest = ScriptTest;

TEST_F(HostGlobalsTest, ScriptGlobalNamesTheScript) {
    TScript script;
    lua_State* L = script.GetState();
    lua_pushstring(L, "_SCRIPT");
    lua_gettable(L, LUA_GLOBALSINDEX);
    EXPECT_TRUE(lua_islightuserdata(L, -1));
    EXPECT_EQ(lua_touserdata(L, -1), static_cast<void*>(&script));
    lua_pop(L, 1);
    script.DoLuaString("alertResults = (function(...) return arg.n end)(_ALERT('from a script'))");
    EXPECT_EQ(GlobalNumber(L, "alertResults"), 0);
    EXPECT_TRUE(log.Has(": Lua error: from a script"));
    script.DoLuaString("DebugOut('quiet'); debugOutOk = true");
    EXPECT_FALSE(GlobalIsNil(L, "debugOutOk"));
}

// Scripts get the base library with the coroutines, strings and tables, and nothing that
// reaches files, programs or the interpreter's insides; arithmetic beyond the operators is the
// business of the states that ask for it (the particle systems open math themselves).
TEST_F(HostGlobalsTest, ScriptsGetTheBaseStringAndTableLibrariesOnly) {
    TScript script;
    lua_State* L = script.GetState();
    script.DoLuaString(
        "present = type(coroutine.create) .. type(string.format) .. type(table.insert) .. type(pcall)\n"
        "absent = type(math) .. type(io) .. type(os) .. type(debug) .. type(loadlib)");
    EXPECT_EQ(GlobalString(L, "present"), "functionfunctionfunctionfunction");
    EXPECT_EQ(GlobalString(L, "absent"), "nilnilnilnilnil");
}

TEST_F(HostGlobalsTest, DumpTableWritesNestedEntries) {
    struct Case {
        const char* table;
        std::string dump;
    };
    const Case cases[] = {
        {"{}", ""},
        {"{7}", "  1 -> 7\n"},
        {"{a = {b = true}}", "  a -> {\n    b -> true\n  }\n"},
        // A table that holds itself stops once the indent passes 10.
        {"(function() local t = {}; t.t = t; return t end)()",
         "  t -> {\n    t -> {\n      t -> {\n        t -> {\n          t -> {\n"
         "            ...\n          }\n        }\n      }\n    }\n  }\n"},
    };
    for (const Case& c : cases) {
        TScript script;
        RegisterFunction(script.GetState(), "DebugOut", &CaptureDebugOut);
        gDebugText.clear();
        script.DoLuaString((std::string("_accumulated_table_data = 'x'; DumpTable(") + c.table + ")").c_str());
        EXPECT_EQ(gDebugText, "Dump Table: \n" + c.dump) << c.table;
        EXPECT_EQ(GlobalString(script.GetState(), "_accumulated_table_data"), "") << c.table;
    }
    TScript script;
    script.DoLuaString("text = _Internal_DumpTable({1}); deep = _Internal_DumpTable({1}, 12)");
    EXPECT_EQ(GlobalString(script.GetState(), "text"), "1 -> 1\n");
    EXPECT_EQ(GlobalString(script.GetState(), "deep"), "            ...\n");
}

// Errors raised inside the DumpTable functions name the chunk "DumpTable", the line and the
// variable, as a script would see them from any chunk of its own.
TEST_F(HostGlobalsTest, DumpTableErrorsNameTheirChunkLineAndVariable) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"ok, message = pcall(_Internal_DumpTable, {}, {})",
         "[string \"DumpTable\"]:12: attempt to compare number with table"},
        {"DebugOut = nil; ok, message = pcall(DumpTable, {})",
         "[string \"DumpTable\"]:21: attempt to call global `DebugOut' (a nil value)"},
        {"_Internal_DumpTable = 5; ok, message = pcall(_Internal_DumpEntry, 1, {}, 0)",
         "[string \"DumpTable\"]:5: attempt to call global `_Internal_DumpTable' (a number value)"},
        // The function handed to table.foreach, and the upvalue it appends to.
        {"_Internal_DumpEntry = nil; ok, message = pcall(_Internal_DumpTable, {1}, 0)",
         "[string \"DumpTable\"]:16: attempt to call global `_Internal_DumpEntry' (a nil value)"},
        {"_Internal_DumpEntry = function() return {} end; ok, message = pcall(_Internal_DumpTable, {1}, 0)",
         "[string \"DumpTable\"]:16: attempt to concatenate a table value"},
    };
    for (const Case& c : cases) {
        TScript script;
        script.DoLuaString((std::string(c.script) + "; ok = tostring(ok)").c_str());
        EXPECT_EQ(GlobalString(script.GetState(), "ok"), "false") << c.script;
        EXPECT_EQ(GlobalString(script.GetState(), "message"), c.message) << c.script;
    }
}

}  // namespace
