// Instruction layout and the opcode list. An instruction is 32 bits: opcode in bits 0-5,
// C in 6-14, B in 15-23, A in 24-31; Bx is B and C together, sBx is Bx minus its bias.
// The opcode numbering is defined by the one list below, with one property row each, so a
// renumbering changes nothing else.
#ifndef TESSAVALE_SCRIPT_LUA_OPCODES_H
#define TESSAVALE_SCRIPT_LUA_OPCODES_H

#include "script/lua/value.h"

namespace luai {

constexpr int kSizeC = 9, kSizeB = 9, kSizeBx = kSizeC + kSizeB, kSizeA = 8, kSizeOp = 6;
constexpr int kPosOp = 0, kPosC = kPosOp + kSizeOp, kPosB = kPosC + kSizeC, kPosBx = kPosC, kPosA = kPosB + kSizeB;
constexpr int kMaxArgA = (1 << kSizeA) - 1, kMaxArgB = (1 << kSizeB) - 1, kMaxArgC = (1 << kSizeC) - 1,
              kMaxArgBx = (1 << kSizeBx) - 1, kMaxArgSBx = kMaxArgBx >> 1;
// RK operands: below kMaxStack a register, from it on the constant number operand - kMaxStack.
constexpr int kMaxStack = 250;
constexpr int kNoReg = kMaxArgA;
constexpr int kFieldsPerFlush = 32;

// X(name, format, B is a register, B is RK, C is RK, sets A, uses a constant, is a test)
#define LUAI_OPCODES(X)                  \
    X(MOVE, iABC, 1, 0, 0, 1, 0, 0)      \
    X(LOADK, iABx, 0, 0, 0, 1, 1, 0)     \
    X(LOADBOOL, iABC, 0, 0, 0, 1, 0, 0)  \
    X(LOADNIL, iABC, 1, 0, 0, 1, 0, 0)   \
    X(GETUPVAL, iABC, 0, 0, 0, 1, 0, 0)  \
    X(GETGLOBAL, iABx, 0, 0, 0, 1, 1, 0) \
    X(GETTABLE, iABC, 1, 0, 1, 1, 0, 0)  \
    X(SETGLOBAL, iABx, 0, 0, 0, 0, 1, 0) \
    X(SETUPVAL, iABC, 0, 0, 0, 0, 0, 0)  \
    X(SETTABLE, iABC, 0, 1, 1, 0, 0, 0)  \
    X(NEWTABLE, iABC, 0, 0, 0, 1, 0, 0)  \
    X(SELF, iABC, 1, 0, 1, 1, 0, 0)      \
    X(ADD, iABC, 0, 1, 1, 1, 0, 0)       \
    X(SUB, iABC, 0, 1, 1, 1, 0, 0)       \
    X(MUL, iABC, 0, 1, 1, 1, 0, 0)       \
    X(DIV, iABC, 0, 1, 1, 1, 0, 0)       \
    X(BAND, iABC, 0, 1, 1, 1, 0, 0)      \
    X(BOR, iABC, 0, 1, 1, 1, 0, 0)       \
    X(SHL, iABC, 0, 1, 1, 1, 0, 0)       \
    X(SHR, iABC, 0, 1, 1, 1, 0, 0)       \
    X(POW, iABC, 0, 1, 1, 1, 0, 0)       \
    X(UNM, iABC, 1, 0, 0, 1, 0, 0)       \
    X(NOT, iABC, 1, 0, 0, 1, 0, 0)       \
    X(CONCAT, iABC, 1, 0, 1, 1, 0, 0)    \
    X(JMP, iAsBx, 0, 0, 0, 0, 0, 0)      \
    X(EQ, iABC, 0, 1, 1, 0, 0, 1)        \
    X(LT, iABC, 0, 1, 1, 0, 0, 1)        \
    X(LE, iABC, 0, 1, 1, 0, 0, 1)        \
    X(TEST, iABC, 1, 0, 0, 1, 0, 1)      \
    X(CALL, iABC, 0, 0, 0, 0, 0, 0)      \
    X(TAILCALL, iABC, 0, 0, 0, 0, 0, 0)  \
    X(RETURN, iABC, 0, 0, 0, 0, 0, 0)    \
    X(FORLOOP, iAsBx, 0, 0, 0, 0, 0, 0)  \
    X(TFORLOOP, iABC, 0, 0, 0, 0, 0, 1)  \
    X(TFORPREP, iAsBx, 0, 0, 0, 0, 0, 0) \
    X(SETLIST, iABx, 0, 0, 0, 0, 0, 0)   \
    X(SETLISTO, iABx, 0, 0, 0, 0, 0, 0)  \
    X(CLOSE, iABC, 0, 0, 0, 0, 0, 0)     \
    X(CLOSURE, iABx, 0, 0, 0, 1, 0, 0)

// Opcodes the interpreter uses among itself only: forms of frequent instructions whose
// operands are known to be registers (RR), a register and a constant (RK) or a constant and
// a register (KR), or whose key is a constant string (KS), so the virtual machine need not
// tell them apart at each step. A
// function's code is rewritten to them once it is final; chunks and the debug information
// always see the opcode each one stands for. X(name, opcode it stands for)
#define LUAI_INTERNAL_OPCODES(X) \
    X(ADD_RR, ADD)               \
    X(ADD_RK, ADD)               \
    X(ADD_KR, ADD)               \
    X(SUB_RR, SUB)               \
    X(SUB_RK, SUB)               \
    X(SUB_KR, SUB)               \
    X(MUL_RR, MUL)               \
    X(MUL_RK, MUL)               \
    X(MUL_KR, MUL)               \
    X(DIV_RR, DIV)               \
    X(DIV_RK, DIV)               \
    X(DIV_KR, DIV)               \
    X(LT_RR, LT)                 \
    X(LT_RK, LT)                 \
    X(LT_KR, LT)                 \
    X(LE_RR, LE)                 \
    X(LE_RK, LE)                 \
    X(LE_KR, LE)                 \
    X(EQ_RK, EQ)                 \
    X(GETTABLE_KS, GETTABLE)     \
    X(SELF_KS, SELF)

enum OpCode {
#define LUAI_OPENUM(name, ...) OP_##name,
    LUAI_OPCODES(LUAI_OPENUM)
#undef LUAI_OPENUM
        kNumOpcodes,
    kInternalBefore = kNumOpcodes - 1,
#define LUAI_INTERNALENUM(name, canonical) OP_##name,
    LUAI_INTERNAL_OPCODES(LUAI_INTERNALENUM)
#undef LUAI_INTERNALENUM
        kNumInternalOpcodes
};
static_assert(kNumInternalOpcodes <= 64, "opcodes fit in six bits");

static_assert(OP_BAND == 16 && OP_POW == 20 && OP_CLOSURE == 38 && kNumOpcodes == 39,
              "binary chunks built into the engine use this numbering");

enum OpMode { iABC, iABx, iAsBx };

struct OpProperties {
    const char* name;
    OpMode mode;
    uint8_t bIsReg, bIsRK, cIsRK, setsA, usesK, isTest;
};
extern const OpProperties kOpProperties[kNumOpcodes];
extern const OpCode kCanonicalOp[kNumInternalOpcodes];
// The packed mode byte of an opcode, as the chunk format describes opcodes.
int opmodebyte(OpCode op);

inline OpCode GET_OPCODE(Instruction i) { return static_cast<OpCode>((i >> kPosOp) & ((1 << kSizeOp) - 1)); }
inline int GETARG_A(Instruction i) { return static_cast<int>(i >> kPosA); }
inline int GETARG_B(Instruction i) { return static_cast<int>((i >> kPosB) & kMaxArgB); }
inline int GETARG_C(Instruction i) { return static_cast<int>((i >> kPosC) & kMaxArgC); }
inline int GETARG_Bx(Instruction i) { return static_cast<int>((i >> kPosBx) & kMaxArgBx); }
inline int GETARG_sBx(Instruction i) { return GETARG_Bx(i) - kMaxArgSBx; }

inline Instruction CREATE_ABC(OpCode o, int a, int b, int c) {
    return (static_cast<Instruction>(o) << kPosOp) | (static_cast<Instruction>(a) << kPosA) |
           (static_cast<Instruction>(b) << kPosB) | (static_cast<Instruction>(c) << kPosC);
}
inline Instruction CREATE_ABx(OpCode o, int a, int bx) {
    return (static_cast<Instruction>(o) << kPosOp) | (static_cast<Instruction>(a) << kPosA) |
           (static_cast<Instruction>(bx) << kPosBx);
}
inline void SETARG_A(Instruction* i, int a) { *i = (*i & ~(0xFFu << kPosA)) | (static_cast<Instruction>(a) << kPosA); }
inline void SETARG_B(Instruction* i, int b) {
    *i = (*i & ~(static_cast<Instruction>(kMaxArgB) << kPosB)) | (static_cast<Instruction>(b) << kPosB);
}
inline void SETARG_C(Instruction* i, int c) {
    *i = (*i & ~(static_cast<Instruction>(kMaxArgC) << kPosC)) | (static_cast<Instruction>(c) << kPosC);
}
inline void SETARG_Bx(Instruction* i, int bx) {
    *i = (*i & ~(static_cast<Instruction>(kMaxArgBx) << kPosBx)) | (static_cast<Instruction>(bx) << kPosBx);
}
inline void SETARG_sBx(Instruction* i, int sbx) { SETARG_Bx(i, sbx + kMaxArgSBx); }

inline bool ISK(int x) { return x >= kMaxStack; }

// The opcode an instruction stands for in chunks and debug information.
inline OpCode canonical(OpCode op) { return kCanonicalOp[op]; }
inline Instruction canonical(Instruction i) {
    return (i & ~(static_cast<Instruction>((1 << kSizeOp) - 1) << kPosOp)) |
           (static_cast<Instruction>(canonical(GET_OPCODE(i))) << kPosOp);
}
// Rewrites a final function's code to the internal forms its operands allow.
void specialize(Proto* p);

}  // namespace luai

#endif
