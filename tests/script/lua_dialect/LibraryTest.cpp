// The standard libraries with the dialect's additions, as the engine's script states open them
// (base with coroutines, string, table): each chunk's results or its exact error.
#include <gtest/gtest.h>

#include "DialectHarness.h"
#include "script/lua/lualib.h"
#include "support/CaseNames.h"

namespace {

// Runs Lua chunks that call library functions and compares the text of their results with an
// expected string, each row in a new harness with base, string and table opened first. Rows that
// expect an error catch it with pcall, so the message arrives as a normal result after `false`.
// What print does cannot be seen in results, so a second test opens base alone, captures standard
// output around the chunk and compares the bytes written.
struct TCase {
    const char* name;
    // Up to three readers take escapes out of this text: the C++ compiler, the Lua lexer and then
    // functions such as lualex. For lualex `\\\\x41` in this source is `\\x41` in the chunk and
    // `\x41` in the string passed on, which lualex turns into the byte 65. With only two
    // backslashes the Lua lexer would already have produced the letter A, and lualex would have
    // had nothing to do.
    const char* source;
    // Binary results go through codes(), which lists them as decimal numbers, because a zero byte
    // would end this C string early. Multi-byte values are then read in their byte order: -2
    // packed as `>h` is 0xfffe and appears as `255 254`, while 258 as `<H` is 0x0102 and appears
    // as `2 1`.
    const char* expected;
};
// The unnamed namespace keeps this overload and its TCase private to the translation unit, so
// another test source linked into the same program can define its own pair with different fields.
void PrintTo(const TCase& c, std::ostream* out) { *out << c.name; }

// unpack returns the position of the next unread byte before the values. For the bytes 1, 2, 3 and
// `b h h`, b takes 1, h takes 2 + 3 * 256 = 770, and the second h finds nothing, so the result is
// 4, 1, 770. In pack, `@4:255b@` fills its one data byte up to four with 255, while `@2 h b@`
// already holds three bytes and gets no filling. Limits are tested from both sides: 255 bytes fit
// the length field of `p` and 256 do not, and tonumber with a base accepts 99 wide units but not
// 100.
const TCase kLibraryCases[] = {
    // towstring
    {"towstring of simple values", "return towstring(nil), towstring(true), towstring(false), towstring(1.5)",
     "L\"nil\"\tL\"true\"\tL\"false\"\tL\"1.5\""},
    {"towstring widens each byte", "return codes(towstring('A\\255\\0'))", "65 255 0"},
    {"towstring keeps a wide string", "local w = L\"\\x263a\" return rawequal(towstring(w), w)", "true"},
    {"towstring of a table names it with its address",
     "local t = {} return string.sub(tostring(towstring(t)), 1, 7), tostring(towstring(t)) == tostring(t)",
     "table: \ttrue"},
    {"towstring ignores __tostring",
     "local t = setmetatable({}, {__tostring = function() return 'x' end}) "
     "return tostring(t), string.sub(tostring(towstring(t)), 1, 6)",
     "x\ttable:"},
    {"towstring needs a value", "return pcall(towstring)", "false\tbad argument #1 to `towstring' (value expected)"},
    {"tostring keeps the low bytes of wide units", "return codes(tostring(L\"A\\x263a\")), tostring(L\"\") == ''",
     "65 58\ttrue"},

    // tonumber
    {"tonumber of wide strings in base 10", "return tonumber(L\"-1\"), tonumber(L\"0x10\"), tonumber(L\"1e2\")",
     "-1\t16\t100"},
    {"tonumber of wide strings in other bases",
     "return tonumber(L\"ff\", 16), tonumber(L\"ffffffff\", 16), tonumber(L\" 101 \", 2), tonumber(L\"12\", 2)",
     "255\t4294967295\t5\tnil"},
    {"tonumber of a wide string of 100 units or more is nil",
     "local w = towstring(string.rep('0', 99) .. '1') return tonumber(w, 16), tonumber(towstring(string.rep('0', 98) .. '1'), 16)",
     "nil\t1"},
    {"tonumber base out of range", "return pcall(tonumber, L\"1\", 37)",
     "false\tbad argument #2 to `tonumber' (base out of range)"},
    {"tonumber with a base wants text", "return pcall(tonumber, {}, 16)",
     "false\tbad argument #1 to `tonumber' (string expected, got table)"},

    // format
    {"format B", "return string.format('%B %B %5B', true, nil, false)", "true false false"},
    {"format B refuses other types", "return pcall(string.format, '%B', 1)",
     "false\tbad argument #2 to `?' (boolean expected, got number)"},
    {"format B without an argument", "return pcall(string.format, '%B')",
     "false\tbad argument #2 to `?' (boolean expected, got no value)"},
    {"format Q of a wide string", "return string.format('%Q', L\"a\\\"\\x0001\\x263a\")", "L\"a\\\"\\x0001\\x263a\""},
    {"format Q of a string and a number", "return string.format('%Q|%Q', 'a\\tb\\\\\\128\\0\\27\\13', 12)",
     "\"a\\tb\\\\\\x80\\x00\\x1b\\r\"|\"12\""},
    {"format Q of control letters", "return string.format('%Q', '\\a\\b\\n\\v\\f')", "\"\\a\\b\\n\\v\\f\""},
    {"format Q refuses a table", "return pcall(string.format, '%Q', {})",
     "false\tbad argument #2 to `?' (string expected, got table)"},
    {"format b writes raw bytes least significant first", "return codes(string.format('%bw|%bd|%bb', 258, -2, 511.9))",
     "2 1 124 254 255 255 255 124 255"},
    {"format b of floating point", "return codes(string.format('%bf', 1)), codes(string.format('%bF', -2))",
     "0 0 128 63\t0 0 0 0 0 0 0 192"},
    {"format b with another letter writes nothing", "return string.format('[%bq]', 1)", "[]"},
    {"format b wants a number", "return pcall(string.format, '%bw', 'x')",
     "false\tbad argument #2 to `?' (number expected, got string)"},
    {"format is always narrow", "return type(string.format('%s%Q', 'a', L\"b\"))", "string"},

    // lualex
    {"lualex narrow", "return codes(string.lualex('a\\\\n\\\\x41z', 0))", "97 10 65 122"},
    {"lualex wide", "return codes(string.lualex('a\\\\n\\\\x41z', 1))", "97 0 10 0 65 0 122 0"},
    {"lualex wide reads four hex digits", "return codes(string.lualex('\\\\x41b', 1))", "27 4"},
    {"lualex escapes",
     "return codes(string.lualex('\\\\a\\\\b\\\\f\\\\r\\\\t\\\\v\\\\xg\\\\300\\\\1234\\\\q\\\\\\\\'))",
     "7 8 12 13 9 11 120 103 44 123 52 113 92"},
    {"lualex keeps a backslash at the end", "return codes(string.lualex('a\\\\'))", "97 92"},

    // pack and unpack
    {"pack and unpack a signed big-endian short", "return string.unpack(string.pack('>h', -2), '>h')", "3\t-2"},
    {"pack big-endian bytes", "return codes(string.pack('>h', -2)), codes(string.pack('<H', 258))", "255 254\t2 1"},
    {"pack pads an at-sign block", "return codes(string.pack('@4:255b@', 7))", "7 255 255 255"},
    {"pack block already full writes nothing", "return codes(string.pack('@2 h b@ b', 1, 2, 3))", "1 0 2 3"},
    {"pack refuses a huge block", "return pcall(string.pack, '@99999999999b@', 1)",
     "false\tbad argument #1 to `?' (block too large)"},
    {"pack block defaults to zero", "return codes(string.pack('b@3@b', 1, 2))", "1 0 0 0 2"},
    {"pack strings", "return codes(string.pack('z p P a A', 'ab', 'c', 'd', 'e', 'fg'))",
     "97 98 0 1 99 1 0 100 1 0 0 0 101 102 103"},
    {"pack wide strings in the byte order", "return codes(string.pack('wz >wP wA', L\"a\", L\"b\", L\"c\"))",
     "97 0 0 0 0 1 0 98 0 99"},
    {"pack numbers", "return codes(string.pack('c b B B i I f d', -1, 256, true, false, -2, 1, 1, 1))",
     "255 0 1 0 254 255 255 255 1 0 0 0 0 0 128 63 0 0 0 0 0 0 240 63"},
    {"pack repeat counts", "return codes(string.pack('b3 z2', 1, 2, 3, 'a', 'b'))", "1 2 3 97 0 98 0"},
    {"pack count zero counts as one", "return codes(string.pack('b0', 5))", "5"},
    {"pack B wants a boolean", "return pcall(string.pack, 'B', 1)",
     "false\tbad argument #2 to `?' (expected a boolean)"},
    {"pack bad code", "return pcall(string.pack, 'bq', 1)", "false\tbad argument #1 to `?' (bad code `q')"},
    {"pack w wants a wide string", "return pcall(string.pack, 'wz', {})",
     "false\tbad argument #2 to `?' (wstring expected, got table)"},
    {"pack refuses a string too long for its length field", "return pcall(string.pack, 'p', string.rep('x', 256))",
     "false\tbad argument #2 to `?' (string too long for `p')"},
    {"pack takes the longest string a length field holds", "return string.len(string.pack('p', string.rep('x', 255)))",
     "256"},
    {"pack wants its arguments", "return pcall(string.pack, 'bb', 1)",
     "false\tbad argument #3 to `?' (number expected, got no value)"},
    {"unpack numbers",
     "return string.unpack(string.pack('c b B h H i I L f n', -1, 255, true, -3, 65535, -4, 4294967295, 7, 0.5, 1.25), 'c b B h H i I L f n')",
     "32\t-1\t255\ttrue\t-3\t65535\t-4\t4294967295\t7\t0.5\t1.25"},
    {"unpack strings", "return string.unpack('ab\\0\\1c\\2\\0de\\1\\0\\0\\0fgh', 'z p P a A2')",
     "17\tab\tc\tde\tf\tgh"},
    {"unpack wide strings",
     "return string.unpack(string.pack('wz wa >wP', L\"ab\", L\"\\x263a\", L\"c\"), 'wz wa >wP')",
     "17\tL\"ab\"\tL\"\\u263a\"\tL\"c\""},
    {"unpack from a position", "return string.unpack('xyz\\5', 'b', 4)", "5\t5"},
    {"unpack stops at the first item that does not fit", "return string.unpack('\\1\\2\\3', 'b h h')", "4\t1\t770"},
    {"unpack stops on a length beyond the data", "return string.unpack('\\1\\9ab', 'b p')", "2\t1"},
    {"unpack stops on an unterminated z", "return string.unpack('ab', 'z')", "1"},
    {"unpack A reads count bytes once", "return string.unpack('abcd', 'A3 A')", "5\tabc\td"},
    {"unpack of an at sign is a bad code", "return pcall(string.unpack, 'a', '@')",
     "false\tbad argument #1 to `?' (bad code `@')"},

    // string.rep judges the whole result before building any of it
    {"rep beyond the longest result is a memory error at once", "return pcall(string.rep, 'x', 1e10)",
     "false\tnot enough memory"},
    {"rep counts the piece's bytes", "return pcall(string.rep, 'abc', 2^30)", "false\tnot enough memory"},
    {"rep truncates its count; none, negative or empty is empty",
     "return string.rep('ab', 2.9), string.rep('ab', 0.5), string.rep('ab', -1e10), string.rep('', 1e10)",
     "abab\t\t\t"},

    // Stock functions and wide arguments
    {"stock string functions refuse wide strings", "return pcall(string.upper, L\"a\")",
     "false\tbad argument #1 to `?' (string expected, got wstring)"},
    {"table.concat refuses wide strings", "return pcall(table.concat, {'a', L\"b\"})",
     "false\tbad argument #1 to `?' (table contains non-strings)"},
    {"table.concat joins strings and numbers", "return table.concat({'a', 1, 'b'}, ',')", "a,1,b"},
    {"gsub refuses a wide replacement from a function",
     "return pcall(string.gsub, 'abc', 'b', function() return L\"x\" end)",
     "false\tinvalid replacement value (a wstring)"},
    {"error puts the position before a wide message", "return pcall(function() error(L\"x\", 1) end)",
     "false\tL\"t:1: x\""},
    {"error at level 0 keeps a wide message", "return pcall(error, L\"x\", 0)", "false\tL\"x\""},
    {"coroutine.wrap puts the caller's position before a wide error",
     "local f = coroutine.wrap(function() error(L\"y\", 0) end) return pcall(function() f() end)",
     "false\tL\"t:1: y\""},
    {"strings have the string functions as methods", "return ('abc'):upper(), type(('x').pack), type(('x').lualex)",
     "ABC\tfunction\tfunction"},
};

// Has no members or SetUp; the libraries are opened in the test body, because the harness that
// owns the state is local to it.
class LibraryTest : public ::testing::TestWithParam<TCase> {};

// Several expected values follow from truncation. `%bb` of 511.9 drops the fraction and keeps the
// low byte of 511, which is 255, and tostring keeps the low byte of the unit 0x263a, which is 0x3a
// or 58. The 124 between the groups of the raw byte row is the `|` of the format itself.
TEST_P(LibraryTest, GivesWhatTheLibrariesDefine) {
    TDialectHarness h;
    // The openers must run before the chunk, as they put the library functions into the state's
    // globals. Rows that change a library or a type table affect only this harness.
    luaopen_base(h.State());
    luaopen_string(h.State());
    luaopen_table(h.State());
    // Clears whatever the openers left on the stack, so that the chunk starts on an empty one and
    // no library table can be mistaken for a result.
    lua_settop(h.State(), 0);
    // No chunk form is passed, so the harness's default applies. The rows test what the functions
    // do, not how the chunk was loaded.
    EXPECT_EQ(h.Run(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LibraryTest, ::testing::ValuesIn(kLibraryCases), TCaseName());

// Has no name field because its rows run in a loop inside one plain test, where the source text
// added to each check identifies the row.
struct TPrintCase {
    const char* source;
    // The exact bytes expected on standard output, with wide text as UTF-8. An empty string also
    // marks a row whose print must fail; this is unambiguous because even `print()` writes a
    // newline. A C++ hex escape takes every hex digit that follows it, so a letter from a to f
    // directly after one would have to go into a separate literal.
    const char* output;
};

TEST(LibraryPrintTest, WritesWideStringsAsText) {
    // The surrogate pair d83d de00 becomes one character, 0x10000 + 0x3d * 0x400 + 0x200 =
    // 0x1f600, in four bytes, and the lone d800 becomes U+FFFD. The last two rows replace the
    // global towstring, which print looks up when it meets a wide string: a number is accepted and
    // written as 12, a table is an error.
    const TPrintCase cases[] = {
        {"print(L\"x\", 1)", "x\t1\n"},
        {"print(L\"caf\\xe9 \\x263a\", 'n', nil)", "caf\xc3\xa9 \xe2\x98\xba\tn\tnil\n"},
        {"print(L\"\\xd83d\\xde00|\\xd800\")", "\xf0\x9f\x98\x80|\xef\xbf\xbd\n"},
        {"print()", "\n"},
        {"towstring = function() return 12 end print(L\"a\")", "12\n"},
        {"towstring = function() return {} end print(L\"a\")", ""},
    };
    for (const TPrintCase& c : cases) {
        // A new state for each row, since a replaced towstring would otherwise still be in force
        // for a row added after it.
        TDialectHarness h;
        luaopen_base(h.State());
        lua_settop(h.State(), 0);
        // gtest allows one capture of standard output at a time, so this must be paired with
        // GetCapturedStdout before the next row begins.
        testing::internal::CaptureStdout();
        std::string result = h.Run(c.source);
        // The capture redirects the file descriptor beneath the C stream, and text still held in
        // the stream's buffer has not reached it. It is pushed out before the capture is read.
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.source;
        // For a row that must fail, the check above has already shown that nothing was written
        // before the error; this one shows that the cause was print's own complaint about the
        // replaced function.
        if (*c.output == '\0') {
            EXPECT_EQ(result, "error: t:1: `tostring' must return a string to `print'") << c.source;
        }
    }
}

}  // namespace
