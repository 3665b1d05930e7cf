// Runtime and syntax errors: positions, the names of the variables involved, and the
// messages scripts rely on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "CoreHarness.h"

namespace {

// One script with the status and message it must produce. The message is a fragment to be found in
// the error text, and an empty one switches off both checks for that script.
struct TErrorCase {
    const char* source;
    int status;
    const char* message;
};

// Each source runs as a chunk named "=test", so positions read "test:" and a line number, and a
// newline in the source moves the expected line to 2 or 3. Messages without that prefix are
// matched without their position.
const TErrorCase kErrors[] = {
    {"foo()", LUA_ERRRUN, "test:1: attempt to call global `foo' (a nil value)"},
    {"local t\nt.x = 1", LUA_ERRRUN, "test:2: attempt to index local `t' (a nil value)"},
    {"local t = {}\nreturn t.x.y", LUA_ERRRUN, "test:2: attempt to index field `x' (a nil value)"},
    {"local t = {}\nreturn t.x + 1", LUA_ERRRUN, "test:2: attempt to perform arithmetic on field `x' (a nil value)"},
    // Strings index their type table, which has no such method.
    {"local s = 'a' return s:nomethod()", LUA_ERRRUN, "test:1: attempt to call method `nomethod' (a nil value)"},
    {"local n return n.x", LUA_ERRRUN, "test:1: attempt to index local `n' (a nil value)"},
    {"local t = {} t:nomethod()", LUA_ERRRUN, "test:1: attempt to call method `nomethod' (a nil value)"},
    {"local u return function() return u() end", LUA_ERRRUN, ""},
    {"return {} < {}", LUA_ERRRUN, "test:1: attempt to compare two table values"},
    {"return 1 < 'x'", LUA_ERRRUN, "test:1: attempt to compare number with string"},
    {"return 'x' .. {}", LUA_ERRRUN, "test:1: attempt to concatenate a table value"},
    {"local b = true return 'x' .. b", LUA_ERRRUN, "test:1: attempt to concatenate local `b' (a boolean value)"},
    {"return -{}", LUA_ERRRUN, "test:1: attempt to perform arithmetic on a table value"},
    {"for i = 'a', 2 do end", LUA_ERRRUN, "test:1: attempt to perform arithmetic on a string value"},
    {"for i = 1, {} do end", LUA_ERRRUN, "test:1: `for' limit must be a number"},
    {"for i = 1, 2, {} do end", LUA_ERRRUN, "test:1: attempt to perform arithmetic on a table value"},
    {"local t = {} t[nil] = 1", LUA_ERRRUN, "test:1: table index is nil"},
    {"local t = {} t[0/0] = 1", LUA_ERRRUN, "test:1: table index is NaN"},
    {"error('plain')", LUA_ERRRUN, "plain"},
    {"local function f() return f() + 1 end f()", LUA_ERRRUN, "stack overflow"},
    {"local t = setmetatable({}, {}) getmetatable(t).__index = t return t.x", LUA_ERRRUN, "test:1: loop in gettable"},
    {"x = = 1", LUA_ERRSYNTAX, "test:1: unexpected symbol near `='"},
    {"x = 1 +", LUA_ERRSYNTAX, "test:1: unexpected symbol near `<eof>'"},
    {"if x then", LUA_ERRSYNTAX, "test:1: `end' expected near `<eof>'"},
    {"while true do\n\nx = 1", LUA_ERRSYNTAX, "test:3: `end' expected (to close `while' at line 1) near `<eof>'"},
    {"x = 'unfinished", LUA_ERRSYNTAX, "test:1: unfinished string near `<eof>'"},
    {"x = 'broken\nline'", LUA_ERRSYNTAX, "test:1: unfinished string near `'broken'"},
    {"x = [[never closed", LUA_ERRSYNTAX, "test:1: unfinished long string near `<eof>'"},
    // A numeral ends where its digits, point and exponent end: a letter after it starts a name.
    {"x = 3x", LUA_ERRSYNTAX, "test:1: `=' expected near `<eof>'"},
    {"x = 3.5e", LUA_ERRSYNTAX, "test:1: malformed number near `3.5e'"},
    {"x = '\\300'", LUA_ERRSYNTAX, "test:1: escape sequence too large"},
    {"break", LUA_ERRSYNTAX, "test:1: no loop to break near `<eof>'"},
    {"return 1 print(2)", LUA_ERRSYNTAX, "test:1: <eof> expected near `print'"},
    {"x = ...", LUA_ERRSYNTAX, "test:1: unexpected symbol near `...'"},
    {"f\n(1)", LUA_ERRSYNTAX, "test:2: ambiguous syntax (function call x new statement) near `('"},
    {"x = 1 % 2", LUA_ERRSYNTAX, "test:1: unexpected symbol near `%'"},
    {"x = #t", LUA_ERRSYNTAX, "test:1: unexpected symbol near `#'"},
    {"local a.b = 1", LUA_ERRSYNTAX, "test:1: unexpected symbol near `.'"},
};

TEST(ErrorTest, MessagesNameThePlaceAndTheVariable) {
    for (const TErrorCase& c : kErrors) {
        // A fresh state for each script keeps globals set by one from changing the error of
        // another.
        TCoreHarness h;
        int status = h.Run(c.source);
        if (*c.message == '\0') continue;  // only has to load and run without crashing
        EXPECT_EQ(status, c.status) << c.source;
        // Searched for and not compared whole, so text before or after the fragment does not
        // matter.
        EXPECT_NE(h.Error().find(c.message), std::string::npos) << "source: " << c.source << "\nmessage: " << h.Error();
    }
}

// Each open bracket or block takes the parser one level deeper, so nesting has to be limited
// before the native stack runs out. Both sources are balanced; only their depth is wrong.
TEST(ErrorTest, DeeplyNestedSourceIsASyntaxErrorNotACrash) {
    TCoreHarness h;
    std::string nested = "x = " + std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(h.Run(nested), LUA_ERRSYNTAX);
    std::string blocks;
    for (int i = 0; i < 10000; i++) blocks += "do ";
    for (int i = 0; i < 10000; i++) blocks += "end ";
    // 10000 nested blocks are balanced by as many ends, so the nesting limit is the one thing left
    // to complain about, which the message check confirms.
    EXPECT_EQ(h.Run(blocks), LUA_ERRSYNTAX);
    EXPECT_NE(h.Error().find("too many syntax levels"), std::string::npos) << h.Error();
}

TEST(ErrorTest, AStackOverflowCanBeCaughtAgainAndAgain) {
    TCoreHarness h;
    // The pending addition in down, and the local that takes the result in deep, keep these from
    // being tail calls. The extra arguments of deep make each frame larger, so the stack limit is
    // reached in another pattern.
    ASSERT_EQ(h.Run("local function down(n) return 1 + down(n + 1) end\n"
                    "local function deep(n) local t = {} local r = deep(n + 1, t, t, t, t, t, t, t) return r end\n"
                    "for i = 1, 3 do local ok, e = pcall(down, 1) print(ok, e) end\n"
                    "local ok, e = pcall(deep, 1) print(ok)"),
              0)
        << h.Error();
    // Three equal lines show that the stack is usable again after each overflow. For deep just the
    // failed status is printed, not the message.
    EXPECT_EQ(h.Output(),
              "false\ttest:1: stack overflow\nfalse\ttest:1: stack overflow\n"
              "false\ttest:1: stack overflow\nfalse\n");
}

TEST(ErrorTest, RunawayRecursionThroughMetamethodsIsCStackOverflow) {
    TCoreHarness h;
    // The handler looks up the same missing key in the same table, which calls the handler again.
    // Each round passes through the C code that runs metamethods, so the limit on nested C calls
    // is what stops it.
    EXPECT_EQ(h.Run("local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x"), LUA_ERRRUN);
    EXPECT_NE(h.Error().find("C stack overflow"), std::string::npos) << h.Error();
}

TEST(ErrorTest, ProtectedCallsReturnTheErrorValueAndRecover) {
    TCoreHarness h;
    ASSERT_EQ(h.Run("local ok, e = pcall(error, {code = 7}) print(ok, e.code)\n"
                    "print(pcall(pcall, error, 'x'))\n"
                    "print(pcall(function() local a = 1 return a, 2 end))"),
              0)
        << h.Error();
    // An error value can be a table and arrives unchanged, so its code is still 7. On the second
    // line the outer pcall succeeds and returns what the inner one gave: false and x.
    EXPECT_EQ(h.Output(), "false\t7\ntrue\tfalse\tx\ntrue\t1\t2\n");
}

// The handler runs at the point of the error, before the stack unwinds.
int Traceback(lua_State* L) {
    lua_Debug ar;
    std::string where;
    // Level 0 is this handler, so the walk starts at 1 and ends when no further level exists.
    for (int level = 1; lua_getstack(L, level, &ar); level++) {
        lua_getinfo(L, "Snl", &ar);
        // C functions have no current line and report -1, which leaves the entry for error itself
        // out of the list.
        if (ar.currentline > 0) where += std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + " ";
    }
    // What the handler returns replaces the original message as the result of the failed call.
    lua_pushstring(L, (std::string(lua_tostring(L, 1)) + " @ " + where).c_str());
    return 1;
}

TEST(ErrorTest, ErrorHandlerSeesTheStackOfTheError) {
    TCoreHarness h;
    lua_State* L = h.State();
    // The handler goes in first, so it has the fixed index 1 below the chunk, as passed to
    // lua_pcall.
    lua_pushcfunction(L, Traceback);
    ASSERT_EQ(TCoreHarness::Load(L, "local function inner()\n error('deep')\nend\ninner()", "=chunk"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "deep @ chunk:2 chunk:4 ");
    lua_settop(L, 0);
}

TEST(ErrorTest, ErrorInTheHandlerIsReported) {
    TCoreHarness h;
    lua_State* L = h.State();
    // Running this chunk leaves the function it returns in slot 1, where it serves as the handler
    // for the next call.
    ASSERT_EQ(TCoreHarness::Load(L, "return function() error('in handler') end", "=h"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    ASSERT_EQ(TCoreHarness::Load(L, "error('first')", "=c"), 0);
    // The handler fails while dealing with 'first', so neither message comes through: the status
    // is LUA_ERRERR and the text a fixed one.
    EXPECT_EQ(lua_pcall(L, 0, 0, 1), LUA_ERRERR);
    EXPECT_STREQ(lua_tostring(L, -1), "error in error handling");
    lua_settop(L, 0);
}

// Counts its own destruction, which makes it visible whether a C++ frame was unwound or merely
// jumped over.
struct TGuard {
    int* counter;
    ~TGuard() { ++*counter; }
};

int gDestroyed = 0;

int RaiseWithObject(lua_State* L) {
    // Still alive when lua_error leaves the function, so its destructor runs only if the error
    // unwinds the C++ frame.
    TGuard guard{&gDestroyed};
    lua_pushstring(L, "raised from C");
    return lua_error(L);
}

TEST(ErrorTest, AnErrorFromACFunctionUnwindsItsFrame) {
    TCoreHarness h;
    lua_register(h.State(), "raise", RaiseWithObject);
    gDestroyed = 0;
    ASSERT_EQ(h.Run("print(pcall(raise)) print(pcall(function() raise() end))"), 0) << h.Error();
    EXPECT_EQ(h.Output(), "false\traised from C\nfalse\traised from C\n");
    // One guard for each of the two raises, whether pcall calls the C function directly or through
    // a Lua function.
    EXPECT_EQ(gDestroyed, 2);
}

// Throws an ordinary C++ exception, not a Lua error, to check that the interpreter catches it at
// the call.
int ThrowCpp(lua_State*) { throw std::runtime_error("thrown by a binding"); }

TEST(ErrorTest, ACppExceptionOfABindingBecomesAScriptError) {
    TCoreHarness h;
    lua_register(h.State(), "throwcpp", ThrowCpp);
    ASSERT_EQ(h.Run("print(pcall(throwcpp)) print(pcall(function() throwcpp() end))"), 0) << h.Error();
    // The text of what() becomes the error message, with no script position added.
    EXPECT_EQ(h.Output(), "false\tthrown by a binding\nfalse\tthrown by a binding\n");
}

int gPanics = 0;
// Returns instead of ending the process, so the test can go on after an error that nothing
// protects.
int CountPanic(lua_State*) {
    gPanics++;
    return 0;
}

TEST(ErrorTest, AnUnprotectedErrorCallsThePanicFunctionAndReturns) {
    TCoreHarness h;
    lua_State* L = h.State();
    lua_atpanic(L, CountPanic);
    gPanics = 0;
    lua_pushnil(L);
    lua_pushnumber(L, 1);
    // After the panic function has returned, control comes back here and the test carries on with
    // the same state.
    lua_gettable(L, -2);  // indexing nil outside any protected call
    EXPECT_EQ(gPanics, 1);
    ASSERT_EQ(TCoreHarness::Load(L, "error('unprotected')", "=u"), 0);
    // lua_call gives no protection of its own, so the script's error takes the same way to the
    // panic function.
    lua_call(L, 0, 0);
    EXPECT_EQ(gPanics, 2);
    // The error value is left on top of the stack for the host to read.
    EXPECT_STREQ(lua_tostring(L, -1), "unprotected");
    lua_settop(L, 0);
    // The state still works.
    EXPECT_EQ(h.Run("print(1 + 1)"), 0);
    EXPECT_EQ(h.Output(), "2\n");
}

}  // namespace
