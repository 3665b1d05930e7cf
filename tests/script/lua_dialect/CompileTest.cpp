// What the compiler emits for the dialect's constructs, and how the chunk format and the
// source encodings reach it.
#include <gtest/gtest.h>

#include "DialectHarness.h"
#include "support/LuaChunks.h"
#include "script/lua/opcodes.h"
#include "script/lua/state.h"

namespace {

using luai::Proto;

// The prototype of the main function of a chunk loaded onto the top of the stack.
const Proto* LoadedProto(TDialectHarness& h, const std::string& source) {
    if (h.Load(source) != 0) return nullptr;
    const luai::TValue* top = h.State()->top - 1;
    return luai::clvalue(top)->l.p;
}

TEST(CompileTest, BitwiseOperatorsHaveTheirOwnOpcodes) {
    const struct {
        const char* op;
        int opcode;
    } cases[] = {{"&", 16}, {"|", 17}, {"<<", 18}, {">>", 19}, {"+", 12}, {"/", 15}, {"^", 20}, {"..", 23}};
    for (const auto& c : cases) {
        TDialectHarness h;
        const Proto* p = LoadedProto(h, std::string("local a, b = 1, 2 return a ") + c.op + " b");
        ASSERT_NE(p, nullptr) << c.op;
        bool found = false;
        for (int i = 0; i < p->sizecode; i++) found |= luai::GET_OPCODE(luai::canonical(p->code[i])) == c.opcode;
        EXPECT_TRUE(found) << c.op << " should compile to opcode " << c.opcode;
    }
}

TEST(CompileTest, OpcodeModesMatchTheChunkFormat) {
    const int modes[] = {0x24, 0x61, 0x20, 0x24, 0x20, 0x61, 0x34, 0x41, 0x00, 0x18, 0x20, 0x34, 0x38,
                         0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x24, 0x24, 0x34, 0x02, 0x98,
                         0x98, 0x98, 0xa4, 0x00, 0x00, 0x00, 0x02, 0x80, 0x02, 0x01, 0x01, 0x00, 0x21};
    ASSERT_EQ(sizeof(modes) / sizeof(modes[0]), static_cast<size_t>(luai::kNumOpcodes));
    for (int op = 0; op < luai::kNumOpcodes; op++)
        EXPECT_EQ(luai::opmodebyte(static_cast<luai::OpCode>(op)), modes[op]) << luai::kOpProperties[op].name;
}

TEST(CompileTest, EqualWideLiteralsShareOneConstant) {
    TDialectHarness h;
    const Proto* p = LoadedProto(h, "return L\"a\", L\"a\", L\"b\", \"a\"");
    ASSERT_NE(p, nullptr);
    int wide = 0, narrow = 0;
    for (int i = 0; i < p->sizek; i++) {
        wide += luai::ttiswstring(&p->k[i]);
        narrow += luai::ttisstring(&p->k[i]);
    }
    EXPECT_EQ(wide, 2);
    EXPECT_EQ(narrow, 1);
}

TEST(CompileTest, SizeHintsRaiseTheConstructorsSizes) {
    const struct {
        const char* source;
        int arraysize;  // B, floating-byte encoded
        int hashlog;    // C
    } cases[] = {
        {"local t = {&10}", 0, 5},  // room for 16 hash entries
        {"local t = {&0 &8}", 8, 0},
        {"local t = {&2 &3 1, 2, 3, 4, x = 1, y = 2, z = 3}", 4, 3},  // the fields count more
        {"local t = {&2.9}", 0, 2},
    };
    for (const auto& c : cases) {
        TDialectHarness h;
        const Proto* p = LoadedProto(h, c.source);
        ASSERT_NE(p, nullptr) << c.source;
        ASSERT_EQ(luai::GET_OPCODE(p->code[0]), luai::OP_NEWTABLE) << c.source;
        EXPECT_EQ(luai::fb2int(luai::GETARG_B(p->code[0])), c.arraysize) << c.source;
        EXPECT_EQ(luai::GETARG_C(p->code[0]), c.hashlog) << c.source;
    }
}

TEST(CompileTest, ContinueClosesCapturedLocalsOnlyWhenNeeded) {
    auto countclose = [](const char* source) {
        TDialectHarness h;
        const Proto* p = LoadedProto(h, source);
        int n = -1;
        if (p) {
            n = 0;
            for (int i = 0; i < p->sizecode; i++) n += luai::GET_OPCODE(p->code[i]) == luai::OP_CLOSE;
        }
        return n;
    };
    EXPECT_EQ(countclose("for i = 1, 2 do local x = i if x then continue end end"), 0);
    // One CLOSE for the continue, one where the body's block ends.
    EXPECT_EQ(countclose("for i = 1, 2 do local x = i local f = function() return x end continue end"), 2);
}

TEST(CompileTest, WideSourcesReadEveryUnit) {
    // return L"<9786>", "<9786>", codes(L"<9786>")
    std::string wide = "\xFF\xFE";
    auto unit = [&wide](unsigned u) {
        wide += static_cast<char>(u & 0xFF);
        wide += static_cast<char>(u >> 8);
    };
    for (char c : std::string("return L\"")) unit(static_cast<unsigned char>(c));
    unit(9786);
    for (char c : std::string("\", \"")) unit(static_cast<unsigned char>(c));
    unit(9786);
    unit('"');
    TDialectHarness h;
    ASSERT_EQ(h.Load(wide), 0) << h.Show(-1);
    ASSERT_EQ(lua_pcall(h.State(), 0, LUA_MULTRET, 0), 0);
    EXPECT_EQ(h.Show(1), "L\"\\u263a\"");
    EXPECT_EQ(h.Show(2), ":");  // a narrow literal keeps the low byte, 58

    std::string outside = "\xFF\xFE";
    outside.swap(wide);
    wide = "\xFF\xFE";
    for (char c : std::string("x = ")) unit(static_cast<unsigned char>(c));
    unit(9786);
    TDialectHarness h2;
    EXPECT_EQ(h2.Load(wide), LUA_ERRSYNTAX);
    EXPECT_EQ(h2.Show(-1), "t:1: invalid wide char near `char(9786)'");
}

TEST(CompileTest, SourceEncodingsMeetAtTheSameTokens) {
    const std::string text = "local t = {} -- a comment\nt[1] = 'a\\x41' .. [[long\nstring]]\nreturn t[1], 0x10";
    const char* expected = "aAlong\nstring\t16";
    TDialectHarness h;
    EXPECT_EQ(h.Run(text), expected);
    EXPECT_EQ(h.Run(text, TChunkForm::kWideSource), expected);

    // Without the mark, UTF-16 text is read byte by byte: its zero bytes are refused.
    std::string nomark = TDialectHarness::Widen("return 1", false);
    EXPECT_EQ(h.Load(nomark), LUA_ERRSYNTAX);
    EXPECT_EQ(h.Show(-1), "t:1: invalid control char near `char(0)'");

    // An odd last byte of a wide source ends it; a lone mark is an empty chunk.
    lua_settop(h.State(), 0);
    EXPECT_EQ(h.Load(TDialectHarness::Widen("return 7") + "x"), 0);
    EXPECT_EQ(lua_pcall(h.State(), 0, 1, 0), 0);
    EXPECT_EQ(h.Show(-1), "7");
    lua_settop(h.State(), 0);
    EXPECT_EQ(h.Load("\xFF\xFE"), 0);
    // A lone 0xFF byte is not a mark: it is the character 255, which no source may hold.
    lua_settop(h.State(), 0);
    EXPECT_EQ(h.Load("\xFF"), LUA_ERRSYNTAX);
    EXPECT_EQ(h.Show(-1), "t:1: invalid wide char near `char(255)'");

    // Line counting in a wide source.
    EXPECT_EQ(h.Run("local a = 1\n\nerror(x .. 1)", TChunkForm::kWideSource),
              "error: t:3: attempt to concatenate global `x' (a nil value)");
}

TEST(CompileTest, WideConstantsSurviveTheChunkFormat) {
    TDialectHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(h.Load("return L\"x\\x263a\", L\"\""), 0);
    std::string chunk = h.Dump();
    lua_settop(L, 0);
    ASSERT_EQ(h.Load(chunk), 0) << h.Show(-1);
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0);
    const lua_WChar units[] = {u'x', 0x263a};
    lua_pushlwstring(L, units, 2);
    EXPECT_TRUE(lua_rawequal(L, 1, 3));  // the same interned object
    EXPECT_EQ(h.Show(2), "L\"\"");

    // The constant is tag 9, a count of units plus one, then the units with their zero.
    const std::string wideconst("\x09\x03\x00\x00\x00x\x00\x3a\x26\x00\x00", 11);
    size_t at = chunk.find(wideconst);
    ASSERT_NE(at, std::string::npos);
    std::string bad = chunk;
    bad[at] = 7;
    lua_settop(L, 0);
    EXPECT_EQ(h.Load(bad), LUA_ERRSYNTAX);
    EXPECT_EQ(h.Show(-1), "bad constant type (7) in t");
    bad = chunk;
    bad[at + 9] = 'z';  // the terminating unit
    lua_settop(L, 0);
    EXPECT_EQ(h.Load(bad), LUA_ERRSYNTAX);
    EXPECT_EQ(h.Show(-1), "bad wide string in t");
}

TEST(CompileTest, HeadersOfOtherBuildsAreRefused) {
    TDialectHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(h.Load("return 1"), 0);
    const std::string chunk = h.Dump();
    const std::string header("\x1bLua\x50\x01\x04\x04\x04\x06\x08\x09\x09\x08", 14);
    ASSERT_EQ(chunk.substr(0, 14), header);
    const struct {
        size_t offset;
        char value;
        const char* message;
    } cases[] = {
        {1, 'X', "bad signature in t"},
        {4, 0x51, "t too new: read version 5.1; expected at most 5.0"},
        {4, 0x40, "t too old: read version 4.0; expected at least 5.0"},
        {6, 8, "virtual machine mismatch in t: size of int is 4 but read 8"},
        {7, 8, "virtual machine mismatch in t: size of size_t is 4 but read 8"},
        {8, 8, "virtual machine mismatch in t: size of Instruction is 4 but read 8"},
        {9, 7, "virtual machine mismatch in t: size of OP is 6 but read 7"},
        {12, 8, "virtual machine mismatch in t: size of C is 9 but read 8"},
        {13, 4, "virtual machine mismatch in t: size of number is 8 but read 4"},
        // A chunk that claims the other byte order but is not swapped reads a wrong test number.
        {5, 0, "unknown number format in t"},
        {20, 0x42, "unknown number format in t"},
    };
    for (const auto& c : cases) {
        std::string bad = chunk;
        bad[c.offset] = c.value;
        lua_settop(L, 0);
        EXPECT_EQ(h.Load(bad), LUA_ERRSYNTAX) << c.message;
        EXPECT_EQ(h.Show(-1), c.message);
    }
    // The last bits of the test number's fraction do not matter.
    std::string close = chunk;
    close[14] ^= 1;
    lua_settop(L, 0);
    EXPECT_EQ(h.Load(close), 0) << h.Show(-1);
}

// Constants of every kind, nested functions with upvalues, locals and line information.
const char kEveryField[] =
    "local n, s, w = -2.5, 'text', L\"wide\\x263a\"\n"
    "local function pair(a, ...) return function(b) return a .. b .. arg.n end end\n"
    "local t = {1, 2, x = {y = true}, [n] = nil}\n"
    "for k, v in t do if v == 2 then break end end\n"
    "return pair(s, 1, 2)('!'), n * 2, t.x.y, 1 << 4 | 1, 0x7fffffff, w";

TEST(CompileTest, ChunksOfTheOtherByteOrderLoadAsNativeOnes) {
    TDialectHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(h.Load(kEveryField), 0) << h.Show(-1);
    const std::string native = h.Dump();
    const std::string swapped = TChunkSwapper::Swap(native);
    ASSERT_EQ(swapped.size(), native.size());
    EXPECT_EQ(swapped[5], '\0');  // marked big-endian
    EXPECT_NE(swapped, native);
    EXPECT_EQ(TChunkSwapper::Swap(swapped), native);

    lua_settop(L, 0);
    ASSERT_EQ(h.Load(swapped), 0) << h.Show(-1);
    // Loaded from either order, the function is the same: it dumps to the native chunk.
    EXPECT_EQ(h.Dump(), native);
    const std::string results = "text!2\t-5\ttrue\t17\t2147483647\tL\"wide\\u263a\"";
    EXPECT_EQ(h.Run(kEveryField), results);
    lua_settop(L, 0);
    ASSERT_EQ(h.Load(swapped), 0);
    ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << h.Show(-1);
    std::string shown;
    for (int i = 1; i <= lua_gettop(L); i++) shown += (i > 1 ? "\t" : "") + h.Show(i);
    EXPECT_EQ(shown, results);
}

TEST(CompileTest, DamagedSwappedChunksAreRefusedAsNativeOnes) {
    TDialectHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(h.Load("local a, b = 1, 2 return a + b"), 0);
    const std::string native = h.Dump();
    const std::string swapped = TChunkSwapper::Swap(native);
    // Every cut is refused, never read past its end.
    for (size_t keep = 1; keep < swapped.size(); keep++) {
        lua_settop(L, 0);
        EXPECT_NE(h.Load(swapped.substr(0, keep)), 0) << keep;
    }
    // The code is verified after swapping: the last instruction must stay a return. In the
    // big-endian chunk the opcode is in the instruction's last byte.
    std::string bad = swapped;
    bad[bad.size() - 1] = static_cast<char>(luai::OP_JMP);
    lua_settop(L, 0);
    EXPECT_EQ(h.Load(bad), LUA_ERRSYNTAX);
    EXPECT_EQ(h.Show(-1), "bad code in t");
}

TEST(CompileTest, DamagedBitwiseInstructionsAreRefused) {
    TDialectHarness h;
    lua_State* L = h.State();
    ASSERT_EQ(h.Load("local a, b = 1, 2 return a & b"), 0);
    std::string chunk = h.Dump();
    // Point the B operand of the AND at a register beyond the frame.
    const Proto* p = luai::clvalue(L->top - 1)->l.p;
    int pc = 0;
    while (luai::GET_OPCODE(p->code[pc]) != luai::OP_BAND) pc++;
    luai::Instruction i = p->code[pc];
    luai::SETARG_B(&i, 200);
    std::string code(reinterpret_cast<const char*>(&p->code[pc]), 4);
    size_t at = chunk.rfind(code);
    ASSERT_NE(at, std::string::npos);
    chunk.replace(at, 4, reinterpret_cast<const char*>(&i), 4);
    lua_settop(L, 0);
    EXPECT_EQ(h.Load(chunk), LUA_ERRSYNTAX);
    EXPECT_EQ(h.Show(-1), "bad code in t");
}

}  // namespace
