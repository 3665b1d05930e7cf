#pragma once
// Shared pieces of the particle suites: a stack filled with given values, a system running
// script text with a log of its own, and reading what a script left in its globals.

#include <gtest/gtest.h>

#include <cctype>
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

// A test name made of a case's description.
inline std::string CaseName(std::string what) {
    for (char& ch : what)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return what;
}

// A stand-in for a game value: pushes a fixed point.
struct TFixedPoint final : TParticleFunction {
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleRef*, TParticleStack* stack) const override {
        const float p[2] = {7, 8};
        return stack->Push(p, 2);
    }
};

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
