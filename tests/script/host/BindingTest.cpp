// Engine functions bound into scripts: arguments in, results out, for each kind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ScriptTestSupport.h"
#include "script/LuaTable.h"
#include "script/ScriptBinding.h"

namespace {

// Target of the bound methods. Each Take method stores its argument after the binding has
// converted it, so a test runs a script and then reads the field; the other methods return
// something for the script to look at.
struct TRecorder {
    int mInt = -1;
    unsigned char mByte = 0;
    double mDouble = -1;
    float mFloat = -1;
    bool mFlag = false;
    std::string mText = "<unset>";
    int mCalls = 0;

    void TakeInt(int v) { mInt = v; }
    void TakeByte(unsigned char v) { mByte = v; }
    void TakeDouble(double v) { mDouble = v; }
    void TakeFloat(float v) { mFloat = v; }
    void TakeBool(bool v) { mFlag = v; }
    void TakeString(TString v) { mText = v.CStr(); }
    void TakeRef(const TString& v) { mText = v.CStr(); }
    void TakeMixed(int a, const TString& b, bool c) { mText = std::to_string(a) + b.CStr() + (c ? "+" : "-"); }
    // Each entry falls back to -1, so {1.5, 2} sums to 3.5, while an argument without entries,
    // such as the number 7, gives -1 + -1 = -2.
    double TakeTable(TLuaTable* t) { return t->GetNumber(1, -1) + t->GetNumber(2, -1); }
    void Count() { ++mCalls; }
    int Sum(int a, int b) const { return a + b; }
    TString Greet(const TString& who) { return TString("hello ") + who; }
    bool IsPositive(double v) { return v > 0; }
    // Handles the Lua stack itself and returns how many values it pushed. The count of arguments
    // is taken before the first push, so Raw(1, 2, 3) returns 3 and then "second".
    int Raw(lua_State* state) {
        lua_pushnumber(state, lua_gettop(state));
        lua_pushstring(state, "second");
        return 2;
    }
};

// A free function has no object to record into, hence a global. Nothing resets it, so the exact
// count expected in ResultsComeBackAsOneValue holds only while no other test calls Poke.
int gFreeCalls = 0;
int Twice(int v) { return 2 * v; }
void Poke() { ++gFreeCalls; }

class BindingTest : public ScriptTest {
protected:
    // The bindings are given the address of rec, so it must stay in place as long as scripts call
    // them. Both members already exist when this body runs, whatever their place in the class.
    BindingTest() {
        lua_State* L = script.GetState();
        RegisterMethod(L, "TakeInt", &rec, &TRecorder::TakeInt);
        RegisterMethod(L, "TakeByte", &rec, &TRecorder::TakeByte);
        RegisterMethod(L, "TakeDouble", &rec, &TRecorder::TakeDouble);
        RegisterMethod(L, "TakeFloat", &rec, &TRecorder::TakeFloat);
        RegisterMethod(L, "TakeBool", &rec, &TRecorder::TakeBool);
        RegisterMethod(L, "TakeString", &rec, &TRecorder::TakeString);
        RegisterMethod(L, "TakeRef", &rec, &TRecorder::TakeRef);
        RegisterMethod(L, "TakeMixed", &rec, &TRecorder::TakeMixed);
        RegisterMethod(L, "TakeTable", &rec, &TRecorder::TakeTable);
        RegisterMethod(L, "Count", &rec, &TRecorder::Count);
        RegisterMethod(L, "Sum", &rec, &TRecorder::Sum);
        RegisterMethod(L, "Greet", &rec, &TRecorder::Greet);
        RegisterMethod(L, "IsPositive", &rec, &TRecorder::IsPositive);
        RegisterRawMethod(L, "Raw", &rec, &TRecorder::Raw);
        RegisterFunction(L, "Twice", &Twice);
        RegisterFunction(L, "Poke", &Poke);
    }

    // Runs `code` and gives the global `r` as text.
    std::string Result(const char* code) {
        // An assignment keeps just the first value and fills in nil when the call returns none,
        // which is why Count() reads as "nil". If the code fails, r keeps the value of the call
        // before it.
        script.DoLuaString((std::string("r = ") + code).c_str());
        lua_State* L = script.GetState();
        lua_pushstring(L, "r");
        lua_gettable(L, LUA_GLOBALSINDEX);
        // Nil and booleans need branches of their own because lua_tostring returns null for them,
        // and a std::string cannot be built from null. The code under test must therefore yield
        // nil, a boolean, a number or a string. The copy is made before the pop, while the value
        // is still on the stack.
        std::string text = lua_isnil(L, -1)       ? "nil"
                           : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                  : lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    TScript script;
    TRecorder rec;
};

TEST_F(BindingTest, NumbersBecomeIntegersByTruncation) {
    struct Case {
        const char* arg;
        int asInt;
        unsigned char asByte;
    };
    // The byte is the low eight bits of the integer: 300 - 256 = 44, and -2 becomes 254. Numbers
    // beyond the int range stop at its ends, whose low bytes are 255 and 0. NaN, nil and text that
    // is no number become 0.
    const Case cases[] = {
        {"2.9", 2, 2}, {"-2.9", -2, 254},         {"300", 300, 44},         {"'17'", 17, 17}, {"'x'", 0, 0},
        {"nil", 0, 0}, {"1e300", INT32_MAX, 255}, {"-1e300", INT32_MIN, 0}, {"0/0", 0, 0},
    };
    for (const Case& c : cases) {
        script.DoLuaString((std::string("TakeInt(") + c.arg + "); TakeByte(" + c.arg + ")").c_str());
        EXPECT_EQ(rec.mInt, c.asInt) << c.arg;
        EXPECT_EQ(rec.mByte, c.asByte) << c.arg;
    }
    // Both values are exact in binary, so they can be compared for equality even after passing
    // through a float.
    script.DoLuaString("TakeDouble(2.75); TakeFloat(-0.5)");
    EXPECT_EQ(rec.mDouble, 2.75);
    EXPECT_EQ(rec.mFloat, -0.5f);
}

TEST_F(BindingTest, ArgumentsOfEachKind) {
    struct Case {
        const char* code;
        std::string text;
        bool flag;
    };
    // A number is accepted as text, while a missing argument or a table gives an empty string.
    // Flags follow Lua's own truth, where 0 counts as true. In TakeMixed, 3.7 is cut to 3 and the
    // 1 turns into "+", giving "3x+".
    const Case cases[] = {
        {"TakeString('abc')", "abc", false},
        {"TakeString(12)", "12", false},
        {"TakeString()", "", false},
        {"TakeString({})", "", false},
        {"TakeRef('ref')", "ref", false},
        {"TakeMixed(3.7, 'x', 1)", "3x+", false},
        {"TakeMixed(-1, nil, false)", "-1-", false},
        {"TakeBool(0)", "<unset>", true},
        {"TakeBool(nil)", "<unset>", false},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that "<unset>" proves a call left the text alone and an empty
        // string proves that it stored one.
        rec.mText = "<unset>";
        rec.mFlag = false;
        script.DoLuaString(c.code);
        EXPECT_EQ(rec.mText, c.text) << c.code;
        EXPECT_EQ(rec.mFlag, c.flag) << c.code;
    }
    // Leaving out the first letter matches both "Error" and "error": arguments of the wrong type
    // are converted without a report.
    EXPECT_FALSE(log.Has("rror"));
}

TEST_F(BindingTest, ResultsComeBackAsOneValue) {
    struct Case {
        const char* code;
        const char* result;
    };
    // Sum cuts each argument before adding, so 2.5 and 3.9 give 2 + 3 = 5. Count() reads as nil
    // either way, so the wrapper with arg.n shows that it returns no value at all rather than one
    // nil.
    const Case cases[] = {
        {"Sum(2.5, 3.9)", "5"},
        {"Greet('you')", "hello you"},
        {"Greet()", "hello "},
        {"IsPositive(-1)", "false"},
        {"IsPositive(1)", "true"},
        {"Twice(21)", "42"},
        {"TakeTable({1.5, 2})", "3.5"},
        {"TakeTable(7)", "-2"},
        {"Count()", "nil"},
        {"(function(...) return arg.n end)(Count())", "0"},
        {"Raw(1, 2, 3)", "3"},
        {"(function(a, b) return b end)(Raw())", "second"},
    };
    for (const Case& c : cases) EXPECT_EQ(Result(c.code), c.result) << c.code;
    // Surplus arguments are ignored, so both calls count.
    script.DoLuaString("Poke(); Poke(1, 2)");
    EXPECT_EQ(gFreeCalls, 2);
    EXPECT_EQ(lua_gettop(script.GetState()), 0);
}

}  // namespace
