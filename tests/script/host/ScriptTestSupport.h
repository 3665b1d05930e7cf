#pragma once
// Shared pieces of the script host tests: a script with a log of its own, and small helpers
// to read globals back.

#include <gtest/gtest.h>

#include <string>

#include "core/FakeAppTime.h"
#include "support/TempLog.h"
#include "script/Script.h"
#include "script/lua/lua.h"

inline std::string GlobalString(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    const char* text = lua_tostring(state, -1);
    std::string result = text ? text : "<not a string>";
    lua_pop(state, 1);
    return result;
}

inline double GlobalNumber(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    double n = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -12345;
    lua_pop(state, 1);
    return n;
}

inline bool GlobalIsNil(lua_State* state, const char* name) {
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    bool isNil = lua_isnil(state, -1);
    lua_pop(state, 1);
    return isNil;
}

// A message as the log file stores it: every line feed as CR LF.
inline std::string InLogForm(const std::string& text) {
    std::string stored;
    for (char c : text) {
        if (c == '\n') stored += '\r';
        stored += c;
    }
    return stored;
}

// The number of log lines that contain `part`.
inline int CountInLog(const TempLog& log, const std::string& part) {
    std::string text = log.Text();
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ScriptTest : public ::testing::Test {
protected:
    FakeAppTime time;
    TempLog log;
};
