// The dialect as scripts see it: each chunk's results, or its exact error, from 8-bit source,
// from the same text in UTF-16 with a byte-order mark, and from a dumped and reloaded chunk.
#include <gtest/gtest.h>

#include "DialectHarness.h"
#include "support/CaseNames.h"

namespace {

// Runs short Lua chunks through a TDialectHarness and compares the text that Run returns with an
// expected string, so values and error messages are checked in the same way. Two tables feed two
// parameterised suites. Chunks that compile go through three forms and must give one result in all
// of them, while chunks that must be refused go through the two source forms. Each row is a test
// of its own, and each form inside it gets a new harness. A new behaviour therefore needs a new
// row, and the test bodies can stay as they are.
struct TCase {
    // Says in prose which behaviour the row fixes. PrintTo writes it whenever gtest has to print
    // the parameter.
    const char* name;
    // Lua text behind one layer of C++ escaping: `\\x` reaches the Lua lexer as `\x`, while a
    // single `\n` is a real newline in the chunk. The backslash-newline row needs both, `\\`
    // followed by `\n`, and the control character rows put the raw bytes 1 and 127 into the source
    // with `\001` and `\177`. The text ends at its first zero byte, so a chunk that needs one has
    // to write it as a Lua escape.
    const char* source;
    const char* expected;
};
// gtest finds this overload through the namespace of its argument, so it has to stay beside TCase.
// Without it a failing row would be printed as the bytes of three pointers, which say nothing
// about the case and can change from run to run.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

// Chunks that compile: every form must give the same result.
const TCase kRunCases[] = {
    // Lexer
    {"wide literal with a two-digit hex escape", "return L\"caf\\xe9\"", "L\"caf\\u00e9\""},
    {"wide literal with a four-digit hex escape", "return codes(L\"\\x20AC\")", "8364"},
    {"wide hex escape without a digit is the letter x", "return L\"\\xZ\"", "L\"xZ\""},
    {"wide hex escape stops after four digits", "return codes(L\"\\x12345\")", "4660 53"},
    {"wide literal escapes", "return codes(L\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\\65\\q\")",
     "7 8 12 10 13 9 11 92 34 65 113"},
    {"wide literal: backslash-newline is a newline", "return codes(L\"a\\\nb\")", "97 10 98"},
    {"empty wide literal", "return L\"\", codes(L\"\")", "L\"\"\t"},
    {"narrow hex escape takes two digits", "return \"\\x41B\", codes(\"\\x4\"), \"\\x4a\"", "AB\t4\tJ"},
    {"narrow hex escape without a digit is the letter x", "return \"\\xg\"", "xg"},
    {"L alone is a name", "local L = 1 return L", "1"},
    {"L before a single quote is a name and a string", "local function L(s) return s .. '!' end return L'x'", "x!"},
    {"names starting with L", "local Lx, L2 = 1, 2 return Lx + L2", "3"},
    {"hexadecimal integers are 32-bit patterns", "return 0x7fffffff, 0x80000000, 0xffffffff, 0x10, 0xAbC",
     "2147483647\t-2147483648\t-1\t16\t2748"},
    {"0x without a digit is 0 and takes the next character", "return 0xg", "0"},
    {"shift tokens next to comparisons", "return 1 << 2, 256 >> 4, 1 < 2, 2 >= 2, 3 <= 2, 1 > 0",
     "4\t16\ttrue\ttrue\tfalse\ttrue"},
    {"continue is an ordinary key in brackets", "local t = {} t['continue'] = 1 return t['continue']", "1"},

    // Bitwise operators and their priorities
    {"bitwise operators bind tighter than arithmetic", "return 1 << 4 | 1, 2 + 3 & 1, 1 + 6 & 3, 2 * 3 & 1",
     "17\t3\t3\t2"},
    {"bitwise operators are left associative", "return 1 | 2 & 4, 16 >> 2 << 1", "0\t8"},
    {"unary minus and power against bitwise operators", "return -1 & 255, 2 & 3 ^ 2, -8 >> 1 & 7", "255\t0\t4"},
    {"results are unsigned 32-bit", "return -1 & -1, 1 << 31, 1 << 32, -8 >> 1, 1 << 33",
     "4294967295\t2147483648\t1\t2147483644\t2"},
    {"operands are truncated toward zero", "return 5.9 | 0, -5.9 | 0, 2^40 | 1, 2^70 | 0", "5\t4294967291\t1\t0"},
    {"shift counts use their low five bits", "return 1 << -1, 6 >> 33, 1 << 31.9", "2147483648\t3\t2147483648"},
    {"bitwise operators ignore __add and friends",
     "local t = setmetatable({}, {__add = function() return 1 end}) "
     "return pcall(function() return t & 1 end)",
     "false\tt:1: attempt to perform arithmetic on a table value"},
    {"bitwise operators refuse strings", "return pcall(function() return '3' & 1 end)",
     "false\tt:1: attempt to perform arithmetic on a number value"},
    {"bitwise operators refuse wide strings", "local w = L\"3\" return pcall(function() return 1 | w end)",
     "false\tt:1: attempt to perform arithmetic on a wstring value"},

    // continue and counted break
    {"continue 2 leaves the inner numeric loop",
     "local r = '' for i = 1, 3 do for j = 1, 3 do if j == 2 then continue 2 end r = r .. i .. j .. ' ' end end return r",
     "11 21 31 "},
    {"continue in a while loop re-tests the condition",
     "local n, r = 0, '' while n < 5 do n = n + 1 if n == 2 or n == 4 then continue end r = r .. n end return r",
     "135"},
    {"continue in a repeat loop runs the until test",
     "local n, r = 0, '' repeat n = n + 1 if n == 2 then continue end r = r .. n until n >= 4 return r", "134"},
    {"continue in a generic for steps the iterator",
     "local function it(s, i) if i < 5 then return i + 1 end end "
     "local r = '' for i in it, nil, 0 do if i == 3 then continue end r = r .. i end return r",
     "1245"},
    {"closures in a loop with continue keep their own iteration",
     "local fs = {} local i = 0 while i < 3 do i = i + 1 local x = i fs[i] = function() return x end "
     "if i == 2 then continue end end return fs[1](), fs[2](), fs[3]()",
     "1\t2\t3"},
    {"closures left by continue 2 are closed",
     "local fs = {} for i = 1, 2 do for j = 1, 2 do local x = i * 10 + j fs[table_n or 0] = nil "
     "fs[i * 2 + j - 2] = function() return x end continue 2 end end return fs[1](), fs[3]()",
     "11\t21"},
    {"break 2 leaves both loops",
     "local r = '' while true do for i = 1, 10 do r = r .. i if i == 3 then break 2 end end end return r", "123"},
    {"break 1 is break", "local r = 0 for i = 1, 9 do r = i if i == 4 then break 1 end end return r", "4"},
    {"break out of three loops closes every capture",
     "local f repeat for i = 1, 2 do local k = 1 while k do local c = i f = function() return c end break 3 end end until true "
     "return f()",
     "1"},

    // Table constructors
    {"size hints before the fields", "local t = {&4 &2 1, 2, x = 3} return t[1], t[2], t.x", "1\t2\t3"},
    {"size hints alone", "local t = {&10} local u = {&0 &8} return type(t), type(u)", "table\ttable"},

    // Wide strings as values
    {"wide strings are interned", "return L\"abc\" == L\"abc\", rawequal(L\"ab\" .. L\"c\", L\"abc\")", "true\ttrue"},
    {"a wide string never equals a string", "return L\"abc\" == \"abc\", type(L\"x\")", "false\twstring"},
    {"wide and narrow keys differ", "local t = {} t[L\"a\"] = 1 t.a = 2 return t[L\"a\"], t.a, t[L\"b\"]", "1\t2\tnil"},
    {"many wide keys survive rehashing and collection",
     "local t = {} for i = 1, 300 do t[L\"k\" .. i] = i end collect() local s = 0 "
     "for i = 1, 300 do s = s + t[L\"k\" .. i] end return s, t[L\"k301\"]",
     "45150\tnil"},
    {"weak tables keep wide strings",
     "local t = setmetatable({}, {__mode = 'kv'}) t[L\"key\" .. 1] = L\"value\" .. 1 t[{}] = 1 collect() "
     "local n = 0 for k, v in next, t do n = n + 1 end return t[L\"key1\"], n",
     "L\"value1\"\t1"},
    {"numeric wide strings in arithmetic",
     "return L\"12\" + 1, L\"0x10\" + 0, L\"0x1.8p1\" + 0, L\"5 \" + 0, L\"-2.5e1\" * 2, -L\"3\"",
     "13\t16\t3\t5\t-50\t-3"},
    {"lone signs and points are zero", "return L\"-\" + 1, L\".\" + 1, L\"0x\" + 1", "1\t1\t1"},
    {"hexadecimal wide numbers with a binary exponent",
     "local w = L\"0x10p1\" return L\"0xff\" + 0, L\"0x.8\" + 0, L\"0x1.0p-1\" + 0, L\"0x1.p4\" + 0, "
     "pcall(function() return w + 0 end)",
     "255\t0.5\t0.5\t16\tfalse\tt:1: attempt to perform arithmetic on a wstring value"},
    {"wide strings with leading blanks are not numbers", "local w = L\" 5\" return pcall(function() return w + 0 end)",
     "false\tt:1: attempt to perform arithmetic on a wstring value"},
    {"wide strings with a sign before 0x are not numbers",
     "local w = L\"-0x10\" return pcall(function() return w + 0 end)",
     "false\tt:1: attempt to perform arithmetic on a wstring value"},
    {"wide strings in the numeric for loop", "local s = 0 for i = L\"1\", L\"3\" do s = s + i end return s", "6"},
    {"wide concatenation joins numbers", "return L\"a\" .. 1 .. L\"b\", 1 .. 2, L\"\" .. 2, L\"x\" .. L\"\"",
     "L\"a1b\"\t12\tL\"2\"\tL\"x\""},
    {"concatenating a string onto a wide string fails", "return pcall(function() return 'a' .. L\"b\" end)",
     "false\tt:1: attempt to concatenate a wstring value"},
    {"concatenating a wide string onto a string fails", "return pcall(function() return L\"a\" .. 'b' end)",
     "false\tt:1: attempt to concatenate a wstring value"},
    {"a long mixed run fails as a whole", "return pcall(function() return 'a' .. 1 .. L\"b\" .. 2 end)",
     "false\tt:1: attempt to concatenate a wstring value"},
    {"wide strings have no order", "return pcall(function() return L\"a\" < L\"b\" end)",
     "false\tt:1: attempt to call a table value"},
    {"booleans have no order", "return pcall(function() return true <= false end)",
     "false\tt:1: attempt to call a table value"},
    {"mixed types still say compare", "return pcall(function() return 1 < L\"1\" end)",
     "false\tt:1: attempt to compare number with wstring"},
    {"strings still compare", "return 'a' < 'b', 2 < 10", "true\ttrue"},

    // Type tables
    {"fields of plain values come from their type table",
     "local five = 5 return five.x, pcall(function() local n = 5 n.x = 1 end), (6).x", "nil\ttrue\t1"},
    {"nil has no type table", "return pcall(function() local n return n.x end)",
     "false\tt:1: attempt to index local `n' (a nil value)"},
    {"a new table reports the table type table",
     "local a, b = getmetatable({}), getmetatable({}) return type(a), a == b, getmetatable(nil)", "table\ttrue\tnil"},
    {"a table without metatable reports the default metatable",
     "local t = setmetatable({}, nil) local m = getmetatable(t) return type(m), m == getmetatable({})", "table\tfalse"},
    {"strings, numbers and wide strings have separate type tables",
     "local s, n, w = getmetatable('a'), getmetatable(1), getmetatable(L\"a\") "
     "return type(s), s ~= n, n ~= w, w == getmetatable(L\"b\")",
     "table\ttrue\ttrue\ttrue"},
    {"the table type table is every table's default",
     "getmetatable({}).__index = function(t, k) return k .. '!' end return ({}).foo, setmetatable({}, {}).foo",
     "foo!\tnil"},
    {"methods on strings through their type table",
     "getmetatable('').twice = function(s) return s .. s end return ('ab'):twice()", "abab"},
    {"calling a plain value still fails", "return pcall(function() local n = 1 n() end)",
     "false\tt:1: attempt to call local `n' (a number value)"},
    {"arithmetic with a number in front finds the other operand's event",
     "local v = setmetatable({}, {__mul = function(a, b) return 'mul' end, __concat = function() return 'cat' end}) "
     "return 2 * v, v * 2, 'x' .. v",
     "mul\tmul\tcat"},
};

// Carries no state and only gives the test its parameter. Rows for this suite catch their runtime
// errors with pcall, so that a failure becomes ordinary results: `false`, a tab and the message.
// An error that escapes the chunk would come back from Run with the `error: ` prefix instead and
// would not match such a row.
class RunTest : public ::testing::TestWithParam<TCase> {};

// Operator rows can be worked out by hand when one fails. Bitwise operators share one priority
// above arithmetic and group to the left: `1 + 6 & 3` is 1 + 2 = 3, and `1 | 2 & 4` is 3 & 4 = 0.
// Unary minus and power bind tighter still, so `2 & 3 ^ 2` is 2 & 9 = 0. A shift count keeps its
// low five bits: 32 shifts by 0, 33 by 1 and -1 by 31. Results are unsigned, so `-1 & -1` is
// 4294967295, whereas the numeral 0xffffffff reads as -1.
TEST_P(RunTest, GivesTheSameResultInEveryForm) {
    // A reference is enough here, because gtest keeps the parameter alive for the whole test.
    const TCase& c = GetParam();
    // The wide form must lex to the same tokens as the 8-bit one, quoted escapes included. In the
    // binary form the reloaded chunk runs without its text, so wide constants, numerals and the
    // jumps of `continue 2` or `break 3` all have to survive the dump. So does the debug
    // information: several rows expect `t:1:` in their message, and some also expect a local's
    // name, such as `n'.
    for (TChunkForm form : {TChunkForm::kSource, TChunkForm::kWideSource, TChunkForm::kBinary}) {
        // Built inside the loop because some rows change more than their own locals. Those that
        // write through `getmetatable({})` or `getmetatable('')` alter defaults shared by every
        // table or string of the state, and a harness kept for the next form would start with them
        // already changed.
        TDialectHarness h;
        // EXPECT rather than ASSERT lets the other forms run after a mismatch, which shows whether
        // one form or all of them differ. The form is cast to int because a scoped enum cannot be
        // streamed, so the number in the output is its enumerator value. Run gives a std::string,
        // hence this compares characters and not pointers.
        EXPECT_EQ(h.Run(c.source, form), c.expected) << "form " << static_cast<int>(form) << "\n" << c.source;
    }
}

// ValuesIn copies the rows, but their pointers still lead to string literals, which live as long
// as the program. The last argument generates the name of each test; gtest requires those names to
// be unique within the suite and made of characters it accepts, so a new row must not produce one
// that is already taken.
INSTANTIATE_TEST_SUITE_P(Cases, RunTest, ::testing::ValuesIn(kRunCases), TCaseName());

// Chunks that must be refused, with their exact message, from 8-bit and from UTF-16 source.
const TCase kErrorCases[] = {
    {"break with fewer loops than asked", "while true do break 2 end", "t:1: no loop to break near `end'"},
    {"continue outside a loop", "local x = 1 continue", "t:1: no loop to continue near `<eof>'"},
    {"continue does not cross a function", "for i = 1, 2 do local f = function() continue end end",
     "t:1: no loop to continue near `end'"},
    {"loop count 0", "while true do break 0 end", "t:1: loop block number out of range near `0'"},
    {"loop count 101", "while true do continue 101 end", "t:1: loop block number out of range near `101'"},
    {"loop count 1.5", "while true do break 1.5 end", "t:1: loop block number must be integer near `1.5'"},
    {"break ends its block", "while true do break print(1) end", "t:1: `end' expected near `print'"},
    {"size hint missing", "local t = {&}", "t:1: size expected following & (line 1) near `}'"},
    {"size hint not a number", "local t = {\n& x}", "t:2: size expected following & (line 2) near `x'"},
    {"second size hint missing", "local t = {&1 & 'a'}", "t:1: size expected following & (line 1) near `'a''"},
    {"continue is reserved", "local t = {} t.continue = 1", "t:1: <name> expected near `continue'"},
    {"L with a single quote is no wide literal", "return L'x' + 1", "t:1: attempt to call global `L' (a nil value)"},
    {"no unary bitwise operator", "return & 1", "t:1: unexpected symbol near `&'"},
    {"a wide literal is no call argument", "local f f L\"x\"", "t:1: `=' expected near `L\"x\"'"},
    {"a hexadecimal numeral stops after eight digits", "return 0x123456789", "t:1: <eof> expected near `9'"},
    {"a letter after a numeral starts a name", "return 3x", "t:1: <eof> expected near `x'"},
    {"a point after a numeral's point", "return 1..2",
     "t:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
    {"malformed exponent", "return 1e", "t:1: malformed number near `1e'"},
    {"control characters are refused", "return 1 \001", "t:1: invalid control char near `char(1)'"},
    {"character 127 is refused", "return \177", "t:1: invalid control char near `char(127)'"},
    {"unfinished wide literal at the end", "return L\"abc", "t:1: unfinished string near `<eof>'"},
    {"unfinished wide literal at a newline", "return L\"abc\nx\"", "t:1: unfinished string near `L\"abc'"},
    {"wide decimal escape too large", "return L\"\\256\"", "t:1: escape sequence too large near `L\"'"},
    {"a name is expected", "for", "t:1: <name> expected near `<eof>'"},
    {"a string is expected after a wide one", "local x = L\"a\" L\"b\"", "t:1: unexpected symbol near `L\"b\"'"},
};

// A class of its own is needed because an instantiation applies to every TEST_P of its suite. With
// one shared fixture the refused chunks would also be sent through the three-form test, and the
// running chunks through this one.
class ErrorTest : public ::testing::TestWithParam<TCase> {};

// The token after `near` is part of what is checked. In `while true do break 2 end` the count is
// within range but there is only one loop, and the error names `end', the token after the count.
// The counts 0, 101 and 1.5 are refused for themselves, so there the number is named. In
// `0x123456789` the numeral takes the eight digits 12345678 and leaves 9 as a token of its own,
// which is why the message asks for `<eof>' near `9'.
TEST_P(ErrorTest, IsRefusedWithItsMessage) {
    const TCase& c = GetParam();
    // There is no binary form here, since text that does not compile leaves nothing to dump. From
    // UTF-16 source the message must still come out identical, including quoted tokens such as
    // `L"x"'.
    for (TChunkForm form : {TChunkForm::kSource, TChunkForm::kWideSource}) {
        // Each form starts from a new harness, so the state left by the first refusal cannot
        // influence the second.
        TDialectHarness h;
        // The std::string is what makes the addition possible, as two character pointers cannot be
        // added. One row gets past the parser: `return L'x' + 1` compiles as a call of the global
        // L and fails when it runs. It can stand in this table because Run puts the same prefix
        // before load errors and runtime errors.
        EXPECT_EQ(h.Run(c.source, form), std::string("error: ") + c.expected)
            << "form " << static_cast<int>(form) << "\n"
            << c.source;
    }
}

// The prefix Cases may be used again because the suite name is part of the full test name, which
// here begins with `Cases/ErrorTest`.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorTest, ::testing::ValuesIn(kErrorCases), TCaseName());

}  // namespace
