#pragma once
// Shared pieces of the particle suites: a stack filled with given values, a system running
// script text with a log of its own, and reading what a script left in its globals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/FakeAppTime.h"
#include "particles/ParticleStack.h"
#include "particles/TLuaParticleSystem.h"
#include "script/LuaObjectWrapper.h"
#include "script/Script.h"
#include "support/TempLog.h"

namespace particletest {

using TValues = std::vector<std::vector<float>>;

// Pushes each value as one entry, as earlier records of a stream would have.
inline void Fill(TParticleStack& stack, const TValues& values) {
    stack.Clear();
    for (const std::vector<float>& v : values) stack.Push(v.data(), static_cast<int>(v.size()));
}

inline std::vector<float> EntryValue(const TParticleStack& stack, int i) {
    return std::vector<float>(stack.Entry(i), stack.Entry(i) + stack.EntrySize(i));
}

// Equal floats, NaN equal to NaN.
inline bool SameFloats(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

// The global as a number (NaN when it is not one).
inline double Global(TLuaParticleSystem& system, const char* name) {
    lua_State* state = system.GetScript().GetState();
    TLuaStackGuard guard(state);
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    return lua_type(state, -1) == LUA_TNUMBER ? lua_tonumber(state, -1) : std::numeric_limits<double>::quiet_NaN();
}

inline std::string GlobalText(TLuaParticleSystem& system, const char* name) {
    lua_State* state = system.GetScript().GetState();
    TLuaStackGuard guard(state);
    lua_pushstring(state, name);
    lua_gettable(state, LUA_GLOBALSINDEX);
    const char* text = lua_tostring(state, -1);
    return text ? text : "<" + std::string(lua_typename(state, lua_type(state, -1))) + ">";
}

inline void RunText(TLuaParticleSystem& system, const std::string& text) {
    system.GetScript().DoLuaString(TString(text.c_str()));
}

// The floats of every live particle, in spawn order.
inline std::vector<std::vector<float>> LiveRecords(const TLuaParticleSystem& system, int floats) {
    std::vector<std::vector<float>> out;
    const TParticleCollection& pool = system.GetCollection();
    for (int i = pool.FirstLive(); i != TParticleCollection::kNone; i = pool.NextLive(i))
        out.emplace_back(pool.Record(i), pool.Record(i) + floats);
    return out;
}

class ParticleSystemTest : public ::testing::Test {
protected:
    FakeAppTime mTime;
    TempLog mLog;
};

}  // namespace particletest
