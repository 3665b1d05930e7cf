// The language as scripts see it: each case runs a chunk and compares what it printed.
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "support/CaseNames.h"

namespace {

// Runs small Lua chunks and compares all that they print with a stored text. Each row of the table
// holds a name, a chunk and the expected output; the instantiation at the end turns each row into
// a test, and the one test body runs it on a harness made for that row. A row that expects an
// error catches it inside the chunk with pcall or resume, because an error that leaves the chunk
// fails the test before its output is compared.
struct TCase {
    // PrintTo writes this for the row, so a failure is reported in words.
    const char* name;
    // A zero byte has to be spelled as the Lua escape, since a real one would end this C string.
    // Line breaks count as well: two rows expect messages that begin with "test:1:", so their
    // failing expression must stay on the first line.
    const char* source;
    // print puts a tab between values and a newline after each call, so the text ends with a
    // newline.
    const char* output;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TCase;
// without it gtest would show the raw bytes of the struct.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

// Some results need working out. Power binds tighter than unary minus and groups to the right, so
// -2 ^ 2 is -4 and 2 ^ 3 ^ 2 is 2 ^ 9 = 512. Closures made in a numeric for share its variable and
// both print 3, while a local in the loop body is new on each pass. A trailing nil argument still
// counts in arg.n, which gives 2 for f(1, 2, nil). With only __lt defined, x <= y is taken as not
// (y < x): 2 < 1 is false, so the answer is true.
const TCase kCases[] = {
    {"arithmetic and coercion", "print(1 + 2 * 3, 7 / 2, -2 ^ 2, 2 ^ 3 ^ 2, '10' + 1, 10 .. 20, 1e15, 0.1, -0.0 + 0)",
     "7\t3.5\t-4\t512\t11\t1020\t1e+15\t0.1\t0\n"},
    {"comparison and logic",
     "print(1 < 2, 'a' < 'b', 'Z' < 'a', 'abc' <= 'abd', 1 == '1', nil == false, 2 ~= 3)\n"
     "print(nil or 'x', false and 1, 1 and nil, not 0, 3 and 4 or 5, nil and nil or 6)",
     "true\ttrue\ttrue\ttrue\tfalse\tfalse\ttrue\nx\tfalse\tnil\tfalse\t4\t6\n"},
    {"strings with embedded zeros and escapes",
     "local s = 'a\\0b\\65\\066\\n\\\\\\'' print(s == 'a\\0bAB\\n\\\\\\'', 'a\\0b' < 'a\\0c')", "true\ttrue\n"},
    {"long strings nest and drop the first newline", "print([[\nline1\n[[inner]]\nline2]])",
     "line1\n[[inner]]\nline2\n"},
    {"closures share upvalues and keep them after the frame ends",
     "local function counter() local n = 0 return function() n = n + 1 return n end, "
     "function() return n end end\n"
     "local inc, get = counter() inc() inc() local inc2 = counter() inc2() print(get(), inc(), inc2())",
     "2\t3\t2\n"},
    {"the numeric loop variable is one variable in 5.0",
     "local fs = {} for i = 1, 3 do fs[i] = function() return i end end print(fs[1](), fs[3]())\n"
     "for i = 3, 1, -1 do io = i end print(io) for i = 1, 0 do print('never') end\n"
     "for i = 1, 2, 0.5 do print(i) end",
     "3\t3\n1\n1\n1.5\n2\n"},
    {"block locals captured in a loop are fresh each iteration",
     "local fs = {} local i = 1 while i <= 3 do local j = i fs[i] = function() return j end i = i + 1 end "
     "print(fs[1](), fs[2](), fs[3]())",
     "1\t2\t3\n"},
    {"a break out of a loop closes the upvalues of its body",
     "local f for i = 1, 3 do local x = i * 10 f = function() return x end if i == 2 then break end end "
     "local y = 99 print(f())",
     "20\n"},
    {"varargs through arg with its count",
     "local function f(a, ...) return a, arg.n, arg[1], arg[2] end print(f(1)) print(f(1, 2, nil))",
     "1\t0\tnil\tnil\n1\t2\t2\tnil\n"},
    {"multiple results adjust to their place",
     "local function three() return 1, 2, 3 end local a, b, c, d = three() print(a, b, c, d)\n"
     "local t = {three(), three()} print(t[1], t[2], t[4], t[5])\n"
     "print((three())) print(three(), 'x') local x, y = 1 print(x, y)",
     "1\t2\t3\tnil\n1\t1\t3\tnil\n1\n1\tx\n1\tnil\n"},
    {"multiple assignment evaluates before assigning",
     "local a, b = 1, 2 a, b = b, a print(a, b) local t = {} local i = 1 i, t[i] = i + 1, 20 "
     "print(i, t[1], t[2])",
     "2\t1\n2\t20\tnil\n"},
    {"table constructors with list, record and computed fields",
     "local t = {1, 2; x = 'a', ['y'] = 'b', [10] = 3, 4} print(t[1], t[2], t[3], t.x, t.y, t[10])\n"
     "local big = {} for i = 1, 100 do big[i] = i end local c = {unpack and 0 or 0, "
     "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35}"
     " print(c[35], c[36])",
     "1\t2\t4\ta\tb\t3\n34\t35\n"},
    {"generic for over next and the 5.0 table form",
     "local t = {10, 20, 30} local sum = 0 for k, v in next, t do sum = sum + k * v end print(sum)\n"
     "local n = 0 for k, v in t do n = n + v end print(n)",
     "140\n60\n"},
    {"tail calls do not grow the stack",
     "local function loop(n) if n == 0 then return 'done' end return loop(n - 1) end print(loop(100000))", "done\n"},
    {"deep recursion of Lua functions",
     "local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end print(depth(4000))", "4000\n"},
    {"__index and __newindex chains",
     "local base = {greet = 'hi'} local mid = setmetatable({}, {__index = base})\n"
     "local obj = setmetatable({}, {__index = mid}) print(obj.greet, obj.none)\n"
     "local log = {} local proxy = setmetatable({}, {__newindex = function(t, k, v) log[k] = v end})\n"
     "proxy.a = 1 print(rawget(proxy, 'a'), log.a)\n"
     "local store = {} local p2 = setmetatable({}, {__newindex = store}) p2.z = 5 print(rawget(p2, 'z'), store.z)",
     "hi\tnil\nnil\t1\nnil\t5\n"},
    {"arithmetic, concatenation and call events",
     "local mt = {} mt.__add = function(a, b) return 'add' end mt.__unm = function(a) return 'unm' end\n"
     "mt.__concat = function(a, b) return 'cat' end mt.__call = function(self, x) return 'called ' .. x end\n"
     "mt.__pow = function() return 'pow' end\n"
     "local o = setmetatable({}, mt) print(o + 1, 1 + o, -o, o .. 'x', 'x' .. o, o(5), o ^ 2)",
     "add\tadd\tunm\tcat\tcat\tcalled 5\tpow\n"},
    {"comparison events need the same metamethod on both sides",
     "local mt = {__eq = function() return true end, __lt = function() return true end, "
     "__le = function() return false end}\n"
     "local a, b = setmetatable({}, mt), setmetatable({}, mt) print(a == b, a < b, a <= b, a > b)\n"
     "local c = setmetatable({}, {__eq = function() return true end}) print(a == c, a ~= c)\n"
     "local lt = {__lt = function(x, y) return x.v < y.v end} local x, y = setmetatable({v=1}, lt), "
     "setmetatable({v=2}, lt) print(x <= y, y <= x)",
     "true\ttrue\tfalse\ttrue\nfalse\ttrue\ntrue\tfalse\n"},
    {"numbers print with 14 significant digits", "print(1/3, 100, -7.25, 2^53, 1e300 * 1e10, 123456789012345)",
     "0.33333333333333\t100\t-7.25\t9.007199254741e+15\tinf\t1.2345678901234e+14\n"},
    {"numeric strings convert with hex, spaces and exponents",
     "print('0x10' + 0, ' 5 ' * 2, '1e2' + 0, pcall(function() return '5x' + 1 end))",
     "16\t10\t100\tfalse\ttest:1: attempt to perform arithmetic on a string value\n"},
    {"coroutines pass values both ways",
     "local co = create(function(a, b) local c = yield(a + b) local d, e = yield(c * 2) return d + e end)\n"
     "print(resume(co, 1, 2)) print(resume(co, 10)) print(resume(co, 3, 4)) print(resume(co))",
     "true\t3\ntrue\t20\ntrue\t7\nfalse\tcannot resume dead coroutine\n"},
    {"a coroutine can resume another one",
     "local inner = create(function() yield('a') yield('b') end)\n"
     "local outer = create(function() local _, x = resume(inner) yield(x) local _, y = resume(inner) "
     "yield(y) end)\n"
     "print(resume(outer)) print(resume(outer))",
     "true\ta\ntrue\tb\n"},
    {"an error inside a coroutine kills it",
     "local co = create(function() local x = nil return x.f end) print(resume(co)) print(resume(co))",
     "false\ttest:1: attempt to index local `x' (a nil value)\nfalse\tcannot resume dead coroutine\n"},
    {"comments of both kinds", "--[[ a long\ncomment ]] print(1) -- line comment\n--[[x]] print(2)", "1\n2\n"},
};

// Holds no state of its own: it only ties the suite to TCase, and the harness is a local of the
// test body.
class LanguageTest : public ::testing::TestWithParam<TCase> {};

// The body runs once for each row, with GetParam giving the row.
TEST_P(LanguageTest, PrintsWhatTheLanguageDefines) {
    TCoreHarness h;
    // An assertion rather than an expectation: when the chunk fails, the test stops here with the
    // error message and does not add a second failure about incomplete output.
    ASSERT_EQ(h.Run(GetParam().source), 0) << h.Error();
    EXPECT_EQ(h.Output(), GetParam().output);
}

// ValuesIn copies the rows, but the copies still point at string literals, which live as long as
// the program. gtest needs the names from TCaseName to be unique in the suite and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageTest, ::testing::ValuesIn(kCases), TCaseName());

}  // namespace
