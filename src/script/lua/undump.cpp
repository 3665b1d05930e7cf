/*
 * Turns a binary chunk into a tree of function prototypes that the virtual machine can run. The
 * header comes first because it settles the byte order in which the later multi-byte fields are
 * decoded. Functions are then read recursively, field by field in the chunk's fixed order, and a
 * nested function is complete before its parent is verified. The readers share one stream
 * position, so swapping two calls changes what both of them read. A check that fails raises an
 * error, and no prototype is returned.
 */
#include "script/lua/undump.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "script/lua/debuginfo.h"
#include "script/lua/dump.h"
#include "script/lua/func.h"
#include "script/lua/memory.h"
#include "script/lua/opcodes.h"
#include "script/lua/strings.h"

namespace luai {

namespace {

// Each nested function costs one level of C++ recursion, so this bounds the native stack a chunk
// can use. The main function is depth 0, so depth 200 still loads and depth 201 is refused.
constexpr int kMaxNesting = 200;
// 2^26 elements; a count within this limit also fits the int size fields of a prototype.
constexpr uint32_t kMaxCount = 1u << 26;
// Arrays up to this many elements are made at their full size as soon as their count is read.
constexpr uint32_t kCountBelieved = 4096;

// Holds one load's state. The stream and the name are borrowed pointers, so both must outlive the
// loader.
class Loader {
public:
    Loader(lua_State* L, ZIO* z, const char* name) : L_(L), z_(z), name_(name) {}

    // The header must describe this build's chunks, except that the chunk may have been
    // written in the other byte order: then every multi-byte field is read swapped, and the
    // function is verified as any other.
    void header() {
        char sig[4];
        block(sig, 4);
        if (std::memcmp(sig, LUA_SIGNATURE, 4) != 0) runerror(L_, "bad signature in %s", name_);
        // The major version is in the high four bits and the minor in the low four: a byte of 0x51
        // is reported as 5.1.
        int version = byte();
        if (version > kChunkVersion)
            runerror(L_, "%s too new: read version %d.%d; expected at most %d.%d", name_, version >> 4, version & 15,
                     kChunkVersion >> 4, kChunkVersion & 15);
        if (version < kChunkVersion)
            runerror(L_, "%s too old: read version %d.%d; expected at least %d.%d", name_, version >> 4, version & 15,
                     kChunkVersion >> 4, kChunkVersion & 15);
        // Must be set before number() below, the first multi-byte field; everything read up to
        // here is single bytes. Any value other than 1 selects swapped reading.
        swap_ = byte() != kLittleEndian;
        // The readers below have these widths built in (u32 takes 4 bytes, number takes 8), and
        // verify decodes instructions with this build's field sizes, so a chunk with other sizes
        // cannot be read at all.
        size("int", 4);
        size("size_t", 4);
        size("Instruction", 4);
        size("OP", kSizeOp);
        size("A", kSizeA);
        size("B", kSizeB);
        size("C", kSizeC);
        size("number", 8);
        // Only the whole part of the test number counts: its last bits may differ between
        // the machines that write chunks.
        double x = number();
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // refused too. Were the constant 12.75, any value from 12 up to but not including 13 would
        // pass.
        if (!(x >= std::trunc(kChunkTestNumber) && x < std::trunc(kChunkTestNumber) + 1))
            runerror(L_, "unknown number format in %s", name_);
    }

    Proto* function(TString* parentsource, int depth) {
        if (depth > kMaxNesting) fail("functions nested too deep");
        Proto* f = newproto(L_);
        f->source = string();
        // A function stored without a source takes its parent's; the main function has no parent
        // and falls back to "=?".
        if (f->source == nullptr) f->source = parentsource;
        if (f->source == nullptr) f->source = newstr(L_, "=?");
        f->linedefined = integer();
        f->nups = static_cast<uint8_t>(byte());
        f->numparams = static_cast<uint8_t>(byte());
        f->is_vararg = static_cast<uint8_t>(byte());
        f->maxstacksize = static_cast<uint8_t>(byte());

        words(f->lineinfo, f->sizelineinfo, count());
        load(f->locvars, f->sizelocvars, count(), LocVar{}, [&] {
            LocVar v;
            v.varname = string();
            if (v.varname == nullptr) fail("bad local variable name");
            v.startpc = integer();
            v.endpc = integer();
            return v;
        });
        uint32_t n = count();
        // Names may be left out altogether, but a partial list is refused: with nups 3, only a
        // count of 0 or 3 passes.
        if (n != 0 && n != f->nups) runerror(L_, "bad nupvalues in %s: read %d; expected %d", name_, n, f->nups);
        load(f->upvalues, f->sizeupvalues, n, static_cast<TString*>(nullptr), [&] {
            TString* s = string();
            if (s == nullptr) fail("bad upvalue name");
            return s;
        });
        // The blank for the constants, so that a slot not yet read holds a valid nil if a later
        // read raises an error.
        TValue nil;
        setnilvalue(&nil);
        load(f->k, f->sizek, count(), nil, [&] {
            TValue o;
            int t = byte();
            switch (t) {
                case kConstNil: setnilvalue(&o); break;
                case kConstNumber: setnvalue(&o, number()); break;
                case kConstString: {
                    TString* s = string();
                    if (s == nullptr) fail("bad string constant");
                    setsvalue(&o, s);
                    break;
                }
                case kConstWString: setwsvalue(&o, wstring()); break;
                default: runerror(L_, "bad constant type (%d) in %s", t, name_);
            }
            return o;
        });
        // Passes this function's source down for children that carry none.
        load(f->p, f->sizep, count(), static_cast<Proto*>(nullptr), [&] { return function(f->source, depth + 1); });
        words(f->code, f->sizecode, count());

        // Needs the constants, the nested prototypes and the code in place, since it checks
        // indexes into all of them and reads each child's nups. specialize comes after, so it
        // works only on code that has passed.
        verify(f);
        specialize(f);
        return f;
    }

private:
    static constexpr int kLittleEndian = 1;

    lua_State* L_;
    ZIO* z_;
    const char* name_;
    bool swap_ = false;  // the chunk was written big-endian

    [[noreturn]] void fail(const char* what) { runerror(L_, "%s in %s", what, name_); }
    [[noreturn]] void badcode() { fail("bad code"); }

    void block(void* b, size_t n) {
        if (z_->n >= n) {
            // The common case, inline: the bytes are in the reader's piece.
            std::memcpy(b, z_->p, n);
            z_->p += n;
            z_->n -= n;
            return;
        }
        if (!z_->read(b, n)) runerror(L_, "unexpected end of file in %s", name_);
    }
    int byte() {
        unsigned char c;
        block(&c, 1);
        return c;
    }
    void size(const char* what, int expected) {
        int got = byte();
        if (got != expected)
            runerror(L_, "virtual machine mismatch in %s: size of %s is %d but read %d", name_, what, expected, got);
    }
    // Reads n bytes of one multi-byte field, least significant first whatever the chunk's order.
    void field(unsigned char* b, size_t n) {
        block(b, n);
        // After this b[0] is the least significant byte. The value 258 written big-endian as 00 00
        // 01 02 becomes 02 01 00 00, which u32 assembles as 2 + (1 << 8).
        if (swap_) std::reverse(b, b + n);
    }
    uint32_t u32() {
        unsigned char b[4];
        field(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    int integer() { return static_cast<int>(u32()); }
    uint32_t count() {
        uint32_t n = u32();
        if (n > kMaxCount) fail("bad count");
        return n;
    }
    // Four bytes in the chunk, as the header demands, whatever the width of size_t on this
    // machine.
    uint64_t sizet() { return u32(); }
    double number() {
        unsigned char b[8];
        field(b, 8);
        uint64_t bits = 0;
        // Starts from the most significant byte, b[7], and shifts it up as the others follow.
        for (int i = 7; i >= 0; i--) bits = (bits << 8) | b[i];
        double d;
        std::memcpy(&d, &bits, sizeof(d));
        return d;
    }
    // The stored size includes the terminating zero, so "abc" is stored as 4 and an empty string
    // as 1. A size of 0 means no string and gives null, which each caller must handle.
    TString* string() {
        uint64_t size = sizet();
        if (size == 0) return nullptr;
        if (size > (1u << 30)) fail("bad string size");
        if (z_->lookahead() != kEOZ && z_->n >= size) {
            // Whole in the reader's piece (always, for a chunk in memory): interned from there.
            const char* text = z_->p;
            // The position moves on, but text still points into the piece; it has to be used
            // before anything more is read from the stream.
            z_->p += size;
            z_->n -= size;
            if (text[size - 1] != '\0') fail("bad string");
            return newlstr(L_, text, static_cast<size_t>(size) - 1);
        }
        CountedString s{CountedAllocator<char>(L_)};
        // Read in pieces so that the memory used follows the bytes that really arrive, not the
        // size the chunk claims.
        char piece[512];
        uint64_t left = size;
        while (left > 0) {
            size_t m = left < sizeof(piece) ? static_cast<size_t>(left) : sizeof(piece);
            block(piece, m);
            s.append(piece, m);
            left -= m;
        }
        // The count includes the terminating zero.
        if (s.back() != '\0') fail("bad string");
        return newlstr(L_, s.data(), s.size() - 1);
    }
    // A count of units plus one (0 for none), then the units and a terminating zero unit.
    TString* wstring() {
        uint64_t size = sizet();
        // Unlike string(), absence is an error here: a wide constant must have at least its
        // terminating unit, which also makes units.back() below valid.
        if (size == 0 || size > (1u << 29)) fail("bad wide string size");
        CountedVector<char16_t> units{CountedAllocator<char16_t>(L_)};
        for (uint64_t i = 0; i < size; i++) {
            unsigned char b[2];
            // Swapped unit by unit, so the order of the units themselves is kept.
            field(b, 2);
            units.push_back(static_cast<char16_t>(b[0] | (b[1] << 8)));
        }
        if (units.back() != 0) fail("bad wide string");
        return newlwstr(L_, units.data(), units.size() - 1);
    }

    // Reads n elements with `read` into a new array of the prototype: made whole (blank) and
    // counted before the first read, so an error half way leaves a prototype that is freed
    // like any other. A count too large to believe before its data has come grows with the
    // data instead: a damaged chunk must not make the loader allocate what its bytes cannot
    // fill.
    template <typename T, typename Read>
    void load(T*& out, int& size, uint32_t n, const T& blank, Read&& read) {
        // A count of 4096 still takes the direct path below; 4097 goes through the vector, and the
        // prototype's array is made only once every element has been read.
        if (n > kCountBelieved) {
            CountedVector<T> v{CountedAllocator<T>(L_)};
            for (uint32_t i = 0; i < n; i++) v.push_back(read());
            out = newvector<T>(L_, v.size());
            size = static_cast<int>(v.size());
            std::copy(v.begin(), v.end(), out);
            return;
        }
        out = newvector<T>(L_, n);
        std::fill(out, out + n, blank);
        size = static_cast<int>(n);
        for (uint32_t i = 0; i < n; i++) out[i] = read();
    }

    // n 32-bit words (code, line numbers) into a new array: copied whole when they are in the
    // reader's piece in this machine's order, else read one by one.
    template <typename T>
    void words(T*& out, int& size, uint32_t n) {
        static_assert(sizeof(T) == 4);
        // The test of n comes before n * 4, so the product is at most 16384 and cannot overflow.
        // The bytes must all be present before the array is made.
        if (std::endian::native == std::endian::little && !swap_ && n <= kCountBelieved && z_->n >= n * 4) {
            out = newvector<T>(L_, n);
            size = static_cast<int>(n);
            std::memcpy(out, z_->p, n * 4);
            z_->p += n * 4;
            z_->n -= n * 4;
            return;
        }
        load(out, size, n, T{0}, [&] { return static_cast<T>(u32()); });
    }

    // Every register, constant, upvalue and prototype index within range, every jump inside
    // the code, every skip landing on an instruction.
    void verify(const Proto* f) {
        int maxstack = f->maxstacksize;
        int size = f->sizecode;
        if (maxstack > kMaxStack || maxstack < 1) badcode();
        // The parameters, plus a register for the extra arguments of a vararg function, must fit
        // in the frame.
        if (f->numparams + f->is_vararg > maxstack) badcode();
        if (f->sizelineinfo != 0 && f->sizelineinfo != size) badcode();
        // The empty case is tested first, as there is no last instruction to look at. A final
        // return keeps execution from running off the end of the code.
        if (size == 0 || GET_OPCODE(f->code[size - 1]) != OP_RETURN) badcode();
        auto reg = [&](int r) {
            if (r < 0 || r >= maxstack) badcode();
        };
        auto rk = [&](int x) {
            if (ISK(x)) {
                // Constant operands are numbered from kMaxStack up, so kMaxStack + 2 means
                // constant 2.
                if (x - kMaxStack >= f->sizek) badcode();
            } else {
                reg(x);
            }
        };
        auto target = [&](int pc, int offset) {
            // Offsets count from the instruction after the jump: at pc 5 an offset of -3 lands on
            // 3.
            int dest = pc + 1 + offset;
            if (dest < 0 || dest >= size) badcode();
        };
        auto followedbyjump = [&](int pc) {
            // The interpreter reads the next instruction's offset without looking at its opcode,
            // or steps over it, so there must be a jump at pc + 1 and an instruction at pc + 2.
            // The jump's own target is checked when the loop reaches it.
            if (pc + 2 >= size || GET_OPCODE(f->code[pc + 1]) != OP_JMP) badcode();
        };
        for (int pc = 0; pc < size; pc++) {
            Instruction i = f->code[pc];
            if (GET_OPCODE(i) >= kNumOpcodes) badcode();
            OpCode op = GET_OPCODE(i);
            int a = GETARG_A(i), b = GETARG_B(i), c = GETARG_C(i), bx = GETARG_Bx(i), sbx = GETARG_sBx(i);
            switch (op) {
                case OP_MOVE:
                case OP_UNM:
                case OP_NOT:
                    reg(a);
                    reg(b);
                    break;
                case OP_LOADK:
                    reg(a);
                    if (bx >= f->sizek) badcode();
                    break;
                case OP_LOADBOOL:
                    reg(a);
                    if (c && pc + 2 >= size) badcode();
                    break;
                case OP_LOADNIL:
                    reg(a);
                    reg(b);
                    break;
                case OP_GETUPVAL:
                case OP_SETUPVAL:
                    reg(a);
                    if (b >= f->nups) badcode();
                    break;
                case OP_GETGLOBAL:
                case OP_SETGLOBAL:
                    reg(a);
                    // The interpreter takes the key as a string without testing its tag, so any
                    // other constant is refused here.
                    if (bx >= f->sizek || !ttisstring(&f->k[bx])) badcode();
                    break;
                case OP_GETTABLE:
                    reg(a);
                    reg(b);
                    rk(c);
                    break;
                case OP_SETTABLE:
                    reg(a);
                    rk(b);
                    rk(c);
                    break;
                case OP_NEWTABLE: reg(a); break;
                case OP_SELF:
                    reg(a);
                    // The object is copied to the register after the method's.
                    reg(a + 1);
                    reg(b);
                    rk(c);
                    break;
                case OP_ADD:
                case OP_SUB:
                case OP_MUL:
                case OP_DIV:
                case OP_POW:
                case OP_BAND:
                case OP_BOR:
                case OP_SHL:
                case OP_SHR:
                    reg(a);
                    rk(b);
                    rk(c);
                    break;
                case OP_CONCAT:
                    reg(a);
                    reg(b);
                    reg(c);
                    // Joining works on pairs, so the range must hold at least two registers.
                    if (b >= c) badcode();
                    break;
                case OP_JMP: target(pc, sbx); break;
                case OP_EQ:
                case OP_LT:
                case OP_LE:
                    rk(b);
                    rk(c);
                    followedbyjump(pc);
                    break;
                case OP_TEST:
                    reg(a);
                    reg(b);
                    followedbyjump(pc);
                    break;
                case OP_CALL:
                case OP_TAILCALL:
                    reg(a);
                    // b counts the function and its arguments: a = 2, b = 3 uses registers 2 to 4.
                    // With b = 0 they run up to the stack top, known only at run time.
                    if (b > 0) reg(a + b - 1);
                    // c is the number of results plus one, stored from a on: a = 2, c = 3 fills
                    // registers 2 and 3. 0 leaves the number open and 1 means none.
                    if (c > 1) reg(a + c - 2);
                    break;
                case OP_RETURN:
                    reg(a);
                    // b is the number of values plus one, so the last is in a + b - 2; 0 returns
                    // everything up to the top.
                    if (b > 1) reg(a + b - 2);
                    break;
                case OP_FORLOOP:
                    // Index, limit and step sit in a, a + 1 and a + 2, so checking the highest
                    // covers all three.
                    reg(a + 2);
                    target(pc, sbx);
                    break;
                case OP_TFORLOOP:
                    // The loop has c + 1 variables, and the call's function and two arguments are
                    // copied above them, starting at a + c + 3. With c = 1 the copies take a + 4
                    // to a + 6.
                    reg(a + c + 5);
                    followedbyjump(pc);
                    break;
                case OP_TFORPREP:
                    reg(a + 1);
                    target(pc, sbx);
                    break;
                // The low bits of bx hold the number of items less one, and the items follow the
                // table: low bits of 4 mean five items, in a + 1 to a + 5.
                case OP_SETLIST: reg(a + (bx & (kFieldsPerFlush - 1)) + 1); break;
                case OP_SETLISTO: reg(a); break;
                case OP_CLOSE: reg(a); break;
                case OP_CLOSURE: {
                    reg(a);
                    if (bx >= f->sizep) badcode();
                    int nup = f->p[bx]->nups;
                    // One instruction per captured variable follows the closure, and another must
                    // come after those for execution to continue with.
                    if (pc + nup + 1 >= size) badcode();
                    for (int j = 1; j <= nup; j++) {
                        Instruction u = f->code[pc + j];
                        // A move captures a register of this function, OP_GETUPVAL one of its own
                        // upvalues. The main loop does not skip these words, so they are checked
                        // again as ordinary instructions.
                        if (GET_OPCODE(u) == OP_MOVE) {
                            reg(GETARG_B(u));
                        } else if (GET_OPCODE(u) == OP_GETUPVAL) {
                            if (GETARG_B(u) >= f->nups) badcode();
                        } else {
                            badcode();
                        }
                    }
                    break;
                }
                default: badcode();
            }
        }
    }
};

}  // namespace

Proto* undump(lua_State* L, ZIO* z, const char* chunkname) {
    const char* name = chunkname;
    // Only error messages use this name: a leading '@' or '=' is dropped, and a chunk name that
    // itself starts like a binary chunk is replaced by a readable one.
    if (*name == '@' || *name == '=') {
        name++;
    } else if (*name == LUA_SIGNATURE[0]) {
        name = "binary string";
    }
    Loader loader(L, z, name);
    loader.header();
    // Bytes after the main function are not read, as chunk readers have always done.
    return loader.function(nullptr, 0);
}

}  // namespace luai
