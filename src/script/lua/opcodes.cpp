/*
 * Builds the opcode tables from the single opcode list and rewrites a finished function's
 * instructions into forms that name their operand kinds. specialize passes each instruction
 * through specialized, which looks at B and C and replaces the opcode bits alone. kCanonicalOp
 * maps internal and plain opcodes back to the plain one, so the rewriting can be undone.
 */
#include "script/lua/opcodes.h"

namespace luai {

const OpProperties kOpProperties[kNumOpcodes] = {
#define LUAI_OPPROPS(name, mode, b, brk, crk, sa, k, t) {#name, mode, b, brk, crk, sa, k, t},
    LUAI_OPCODES(LUAI_OPPROPS)
#undef LUAI_OPPROPS
};

const OpCode kCanonicalOp[kNumInternalOpcodes] = {
#define LUAI_SAMEOP(name, ...) OP_##name,
    LUAI_OPCODES(LUAI_SAMEOP)
#undef LUAI_SAMEOP
#define LUAI_CANONICALOP(name, canonical) OP_##canonical,
        LUAI_INTERNAL_OPCODES(LUAI_CANONICALOP)
#undef LUAI_CANONICALOP
};

// The internal form of an instruction, or the instruction itself.
static Instruction specialized(const Proto* p, Instruction i) {
    OpCode op = GET_OPCODE(i);
    int b = GETARG_B(i);
    int c = GETARG_C(i);
    bool rr = !ISK(b) && !ISK(c);
    bool rk = !ISK(b) && ISK(c);
    bool kr = ISK(b) && !ISK(c);
    auto with = [i](OpCode internal) {
        return (i & ~(static_cast<Instruction>((1 << kSizeOp) - 1) << kPosOp)) |
               (static_cast<Instruction>(internal) << kPosOp);
    };
    // Two constant operands, or an opcode without internal forms, leave the instruction alone. A
    // second pass changes nothing, because internal opcodes reach the default case.
    switch (op) {
        case OP_ADD: return rr ? with(OP_ADD_RR) : rk ? with(OP_ADD_RK) : kr ? with(OP_ADD_KR) : i;
        case OP_SUB: return rr ? with(OP_SUB_RR) : rk ? with(OP_SUB_RK) : kr ? with(OP_SUB_KR) : i;
        case OP_MUL: return rr ? with(OP_MUL_RR) : rk ? with(OP_MUL_RK) : kr ? with(OP_MUL_KR) : i;
        case OP_DIV: return rr ? with(OP_DIV_RR) : rk ? with(OP_DIV_RK) : kr ? with(OP_DIV_KR) : i;
        case OP_LT: return rr ? with(OP_LT_RR) : rk ? with(OP_LT_RK) : kr ? with(OP_LT_KR) : i;
        case OP_LE: return rr ? with(OP_LE_RR) : rk ? with(OP_LE_RK) : kr ? with(OP_LE_KR) : i;
        case OP_EQ: return rk ? with(OP_EQ_RK) : i;
        case OP_GETTABLE:
        case OP_SELF:
            // This reads p->k, so the constants must be in place before the code is specialized.
            // Operand 253 means constant 3.
            if (ISK(c) && ttisstring(&p->k[c - kMaxStack])) return with(op == OP_SELF ? OP_SELF_KS : OP_GETTABLE_KS);
            return i;
        default: return i;
    }
}

void specialize(Proto* p) {
    for (int pc = 0; pc < p->sizecode; pc++) p->code[pc] = specialized(p, p->code[pc]);
}

int opmodebyte(OpCode op) {
    const OpProperties& p = kOpProperties[op];
    // For ADD this gives 0 | 8 | 16 | 32 = 56.
    return p.mode | (p.bIsReg << 2) | (p.bIsRK << 3) | (p.cIsRK << 4) | (p.setsA << 5) | (p.usesK << 6) |
           (p.isTest << 7);
}

}  // namespace luai
